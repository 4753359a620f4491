/*
 * Implements the MariaDB and MySQL provider's connection over the client library, running each
 * call that talks to the server through attend() as a start/continue pair. Failures are raised
 * through leve or verifie against a Lien, and every Lien shares the connection's error list. ouvre
 * builds the Lien, connects, and publishes it in lien_ before it sets the session's SQL mode, lock
 * waits and statement limit. Every other call reaches the link through lien(), which raises when
 * none is open. Prepared statements and cursors each hold a share of the Lien, whose destructor
 * closes the library handle when the last share goes.
 */
#include "db/providers/mariadb/connexion.h"

#include <errmsg.h>
#include <mysql.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <limits>

#include "db/providers/mariadb/attente.h"
#include "db/providers/mariadb/curseur.h"
#include "db/providers/mariadb/erreur.h"
#include "db/types_moteurs.h"
#include "platform/texte.h"

namespace regen::db::mariadb {

namespace {

// Rows fetched from the server's cursor at a time.
constexpr unsigned long kLignesParLot = 500;

// The house SQL writes strings in double quotes, doubling a quote inside, and
// never escapes with a backslash: a value ending with "\" must not swallow its
// closing quote.
constexpr std::string_view kModeSql =
    "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(TRIM(BOTH ',' FROM"
    " REPLACE(REPLACE(CONCAT(',', @@SESSION.sql_mode, ','), ',ANSI_QUOTES,', ','),"
    " ',ANSI,', ',')), ''), 'NO_BACKSLASH_ESCAPES')";

// The value of the first provider keyword named as one of `noms` (without
// regard to case), trimmed; empty when none.
std::string motCle(const ParamsConnexion& p, std::initializer_list<std::string_view> noms) {
  // Priority goes by the order of noms: with noms {"Server", "Data Source"} and the keywords Data
  // Source=a then Server=b, the result is "b", because every keyword is tried against "Server"
  // before any is tried against "Data Source". The flag keeps the first match.
  std::string valeur;
  bool trouve = false;
  for (const std::string_view nom : noms) {
    for (const auto& [cle, v] : p.motsCles) {
      if (!trouve && text::equalsNoCase(text::trim(cle), nom)) {
        valeur = text::trim(v);
        trouve = true;
      }
    }
  }
  return valeur;
}

// Quotes an identifier in backticks and doubles any backtick inside it, so a`b becomes `a``b`.
std::string nomCite(std::string_view nom) { return "`" + text::replaceAll(nom, "`", "``") + "`"; }

// A server that vanishes without closing the link (its machine stopped, the
// network cut) is also found by keep-alive probes while the link is idle.
// Failing to set them (a unix socket) only loses that guard.
void gardeLien(MYSQL* db) {
  const int fd = static_cast<int>(mysql_get_socket(db));
  const int oui = 1;
  const int inactif = 30;
  const int intervalle = 10;
  const int essais = 3;
  // The three tuning options are set only once keep-alive itself is on. A link idle for 30 s is
  // probed every 10 s and given up after 3 unanswered probes, about 60 s in all.
  if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &oui, sizeof oui) == 0) {
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &inactif, sizeof inactif);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalle, sizeof intervalle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &essais, sizeof essais);
  }
}

// An empty text reaches the library as a null pointer, not as an empty string.
const char* ouNul(const std::string& texte) { return texte.empty() ? nullptr : texte.c_str(); }

// Catalog reads take a null column as empty text here, and as 0 in entierDe.
std::string texteDe(const Valeur& v) { return v.estNull() ? std::string() : v.enTexte(); }

std::int64_t entierDe(const Valeur& v) { return v.estNull() ? 0 : v.enEntier(); }

}  // namespace

// Closes the library handle only when mysql_init gave one.
Lien::~Lien() {
  if (db != nullptr) mysql_close(db);
}

void FermeInstruction::operator()(st_mysql_stmt* instruction) const {
  mysql_stmt_close(instruction);
}

// The error list is shared with every Lien this connection makes, so erreurs() keeps answering
// across reopenings and after a link is dropped.
ConnexionMariadb::ConnexionMariadb() : erreurs_(std::make_shared<std::vector<ErreurProvider>>()) {}

Lien& ConnexionMariadb::lien() {
  if (!lien_ || lien_->coupe) {
    // A Lien without a handle, sharing the error list, lets leve record and raise the
    // closed-connection error when no usable link exists.
    const Lien sans(nullptr, erreurs_, "");
    leve(sans, errnum::kObjetFerme, 0, "", "La connexion à la base est fermée");
  }
  return *lien_;
}

void ConnexionMariadb::ouvre(const ParamsConnexion& p) {
  // Any link already held is let go before a new one is built.
  ferme();
  auto nouveau = std::make_shared<Lien>(mysql_init(nullptr), erreurs_, p.motDePasse);
  MYSQL* db = nouveau->db;
  // mysql_init returns null when memory runs out, and nothing more can be done with that handle.
  if (db == nullptr)
    leve(*nouveau, errnum::kMemoire, CR_OUT_OF_MEMORY, "HY001", "Mémoire insuffisante");

  const std::string serveur = motCle(p, {"Server", "Data Source"});
  const std::string texteport = motCle(p, {"Port"});
  const std::string socket = motCle(p, {"Socket"});
  // The base given in the parameters comes before a Database keyword.
  const std::string base = !p.base.empty() ? p.base : motCle(p, {"Database"});
  unsigned int port = 0;
  if (!texteport.empty()) {
    const auto lu = std::from_chars(texteport.data(), texteport.data() + texteport.size(), port);
    // The whole text must be a number from 1 to 65535: "3306" passes, while "3306x", "0" and
    // "70000" raise. An empty Port leaves 0, the library's default port.
    if (lu.ec != std::errc() || lu.ptr != texteport.data() + texteport.size() || port == 0 ||
        port > 65535)
      leve(*nouveau, errnum::kArgumentInvalide, 0, "", "Port du serveur invalide : " + texteport);
  }

  // 0 is no limit, as for the middleware.
  const unsigned int delai = static_cast<unsigned int>(std::max(p.delaiConnexion, 0));
  // A server that stops answering (stopped, or its link cut without a word)
  // ends the wait even under a statement without limit.
  // The server's own lock waits end first, with their own message.
  const int attenteVerrou = std::clamp(p.delaiAttente, 1, 86400);
  // The read and write time-outs run one second past the server's lock wait, so a lock wait ends
  // first with the server's own error. A delaiAttente of 30 gives 30 s lock waits and a 31 s
  // time-out; 0 or less is clamped to 1 s and 2 s.
  const unsigned int attente = static_cast<unsigned int>(attenteVerrou) + 1;
  const unsigned int sansFichierLocal = 0;
  const my_bool signaleTroncature = 1;
  const Origine origine{db, nullptr};
  verifie(mysql_optionsv(db, MYSQL_OPT_CONNECT_TIMEOUT, &delai) != 0, origine, *nouveau);
  verifie(mysql_optionsv(db, MYSQL_OPT_READ_TIMEOUT, &attente) != 0, origine, *nouveau);
  verifie(mysql_optionsv(db, MYSQL_OPT_WRITE_TIMEOUT, &attente) != 0, origine, *nouveau);
  verifie(mysql_optionsv(db, MYSQL_SET_CHARSET_NAME, "utf8mb4") != 0, origine, *nouveau);
  // The server may not make the client send one of its files.
  verifie(mysql_optionsv(db, MYSQL_OPT_LOCAL_INFILE, &sansFichierLocal) != 0, origine, *nouveau);
  verifie(mysql_optionsv(db, MYSQL_REPORT_DATA_TRUNCATION, &signaleTroncature) != 0, origine,
          *nouveau);
  // A socket given with no server named forces the socket protocol.
  if (serveur.empty() && !socket.empty()) {
    const unsigned int protocole = MYSQL_PROTOCOL_SOCKET;
    verifie(mysql_optionsv(db, MYSQL_OPT_PROTOCOL, &protocole) != 0, origine, *nouveau);
  }
  // Every wait for the server goes through attend().
  verifie(mysql_options(db, MYSQL_OPT_NONBLOCK, nullptr) != 0, origine, *nouveau);
  // CLIENT_FOUND_ROWS: an UPDATE counts the rows it matched, as the other
  // engines do, even where the values did not change.
  MYSQL* connecte = nullptr;
  // Connects through attend(), so the user's interrupt and the time-outs apply while the server is
  // reached; with no server named, "localhost" is used.
  attend(
      *nouveau,
      [&] {
        return mysql_real_connect_start(
            &connecte, db, serveur.empty() ? "localhost" : serveur.c_str(), ouNul(p.utilisateur),
            ouNul(p.motDePasse), ouNul(base), port, ouNul(socket), CLIENT_FOUND_ROWS);
      },
      [&](int prets) { return mysql_real_connect_cont(&connecte, db, prets); });
  // connecte stays null when the connection failed.
  verifie(connecte == nullptr, origine, *nouveau);
  my_bool refus = 0;
  // Autocommit is switched on explicitly, so each statement outside a transaction commits when it
  // returns, as the interface requires.
  attend(
      *nouveau, [&] { return mysql_autocommit_start(&refus, db, 1); },
      [&](int prets) { return mysql_autocommit_cont(&refus, db, prets); });
  verifie(refus != 0, origine, *nouveau);
  const char* version = mysql_get_server_info(db);
  // A server whose version text lacks "MariaDB" is taken as MySQL, which decides the setting
  // delaiCommande writes.
  serveurMysql_ =
      version != nullptr && std::string_view(version).find("MariaDB") == std::string_view::npos;
  gardeLien(db);
  // Published here because the execute calls below reach the link through lien().
  lien_ = std::move(nouveau);
  try {
    execute(kModeSql);
    execute("SET SESSION innodb_lock_wait_timeout = " + std::to_string(attenteVerrou) +
            ", lock_wait_timeout = " + std::to_string(attenteVerrou));
    delaiCommande(p.delaiCommande);
  } catch (...) {
    // A session that could not be set up is dropped, so the connection reads as closed rather than
    // half configured.
    lien_.reset();
    throw;
  }
}

std::int64_t ConnexionMariadb::execute(std::string_view sql) {
  Lien& l = lien();
  const Origine origine{l.db, nullptr};
  int echec = 0;
  attend(
      l, [&] { return mysql_real_query_start(&echec, l.db, sql.data(), sql.size()); },
      [&](int prets) { return mysql_real_query_cont(&echec, l.db, prets); });
  verifie(echec != 0, origine, l);
  std::int64_t lignes = 0;
  // mysql_field_count tells a statement that returns rows from one that does not; a statement that
  // returns rows reports 0 rows affected.
  if (mysql_field_count(l.db) > 0) {
    // A statement that returns rows: they are dropped as they come; an
    // error met on the way (a time-out) ends them.
    const std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> resultat(mysql_use_result(l.db),
                                                                    mysql_free_result);
    verifie(!resultat, origine, l);
    MYSQL_ROW ligne = nullptr;
    // Each row is fetched through attend(), so a long result can still be interrupted. A null row
    // ends the loop both at the end and on an error, and mysql_errno afterwards tells the two
    // apart.
    do {
      attend(
          l, [&] { return mysql_fetch_row_start(&ligne, resultat.get()); },
          [&](int prets) { return mysql_fetch_row_cont(&ligne, resultat.get(), prets); });
    } while (ligne != nullptr);
    verifie(mysql_errno(l.db) != 0, origine, l);
  } else {
    lignes = static_cast<std::int64_t>(mysql_affected_rows(l.db));
  }
  return lignes;
}

std::unique_ptr<CurseurMariadb> ConnexionMariadb::ouvreCurseur(
    std::string_view sql, const std::vector<std::string>& parametres, bool enMemoire) {
  Lien& l = lien();
  // Instruction owns the statement handle, and its deleter closes the handle if a step below
  // raises.
  Instruction instruction(mysql_stmt_init(l.db));
  verifie(!instruction, {l.db, nullptr}, l);
  MYSQL_STMT* st = instruction.get();
  const Origine origine{nullptr, st};
  int echec = 0;
  attend(
      l, [&] { return mysql_stmt_prepare_start(&echec, st, sql.data(), sql.size()); },
      [&](int prets) { return mysql_stmt_prepare_cont(&echec, st, prets); });
  verifie(echec != 0, origine, l);

  // Every parameter is bound as a string, and the lengths array is indexed like the bindings.
  std::vector<unsigned long> longueurs(parametres.size());
  std::vector<MYSQL_BIND> liens(parametres.size(), MYSQL_BIND{});
  for (std::size_t i = 0; i < parametres.size(); ++i) {
    longueurs[i] = parametres[i].size();
    liens[i].buffer_type = MYSQL_TYPE_STRING;
    liens[i].buffer = const_cast<char*>(parametres[i].data());
    liens[i].buffer_length = parametres[i].size();
    liens[i].length = &longueurs[i];
  }
  if (!liens.empty()) verifie(mysql_stmt_bind_param(st, liens.data()) != 0, origine, l);
  // A streamed read asks the server for a read-only cursor fetched kLignesParLot (500) rows at a
  // time; an in-memory read skips this.
  if (!enMemoire) {
    const unsigned long curseur = CURSOR_TYPE_READ_ONLY;
    const unsigned long lot = kLignesParLot;
    verifie(mysql_stmt_attr_set(st, STMT_ATTR_CURSOR_TYPE, &curseur) != 0, origine, l);
    verifie(mysql_stmt_attr_set(st, STMT_ATTR_PREFETCH_ROWS, &lot) != 0, origine, l);
  }
  return std::make_unique<CurseurMariadb>(lien_, std::move(instruction), enMemoire);
}

std::unique_ptr<Curseur> ConnexionMariadb::lit(std::string_view sql) {
  // A reading without parameters, streamed through the server's cursor.
  return ouvreCurseur(sql, {}, false);
}

namespace {

// The values of one run, held where the bindings point until it ends.
struct Parametres {
  std::vector<MYSQL_BIND> liens;
  std::vector<std::string> textes;
  std::vector<unsigned long> longueurs;
  std::vector<long long> entiers;
  std::vector<double> reels;
  std::vector<MYSQL_TIME> dates;

  // Every array is sized once here and never grows, so the addresses that lie stores in the
  // bindings stay valid for the object's life.
  explicit Parametres(const std::vector<Valeur>& valeurs)
      : liens(valeurs.size(), MYSQL_BIND{}),
        textes(valeurs.size()),
        longueurs(valeurs.size()),
        entiers(valeurs.size()),
        reels(valeurs.size()),
        dates(valeurs.size(), MYSQL_TIME{}) {
    for (std::size_t i = 0; i < valeurs.size(); ++i) lie(i, valeurs[i]);
  }

  // Each kind of value goes into its own array at index i, and the binding points there; a null
  // needs no buffer.
  void lie(std::size_t i, const Valeur& v) {
    MYSQL_BIND& b = liens[i];
    if (v.estNull()) {
      b.buffer_type = MYSQL_TYPE_NULL;
    } else if (v.estEntier()) {
      entiers[i] = v.enEntier();
      b.buffer_type = MYSQL_TYPE_LONGLONG;
      b.buffer = &entiers[i];
    } else if (v.estReel()) {
      reels[i] = v.enDouble();
      b.buffer_type = MYSQL_TYPE_DOUBLE;
      b.buffer = &reels[i];
    } else if (v.estDate()) {
      // Only the date and the time to the second are passed, sent as a DATETIME.
      const PartiesDate p = partiesDe(v.enDate());
      MYSQL_TIME& t = dates[i];
      t.year = static_cast<unsigned int>(p.annee);
      t.month = static_cast<unsigned int>(p.mois);
      t.day = static_cast<unsigned int>(p.jour);
      t.hour = static_cast<unsigned int>(p.heure);
      t.minute = static_cast<unsigned int>(p.minute);
      t.second = static_cast<unsigned int>(p.seconde);
      t.time_type = MYSQL_TIMESTAMP_DATETIME;
      b.buffer_type = MYSQL_TYPE_DATETIME;
      b.buffer = &t;
    } else {
      // Binary values are sent as their raw bytes with the BLOB type; any other value left is sent
      // as its text.
      textes[i] = v.estBinaire() ? std::get<Binaire>(v.brut()).octets : v.enTexte();
      longueurs[i] = textes[i].size();
      b.buffer_type = v.estBinaire() ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
      b.buffer = textes[i].data();
      b.buffer_length = textes[i].size();
      b.length = &longueurs[i];
    }
  }
};

class InstructionPrepareeMariadb final : public InstructionPreparee {
 public:
  // Holds its own share of the Lien, so the handle the statement was prepared on stays alive as
  // long as the statement does.
  InstructionPrepareeMariadb(std::shared_ptr<Lien> lien, Instruction instruction)
      : lien_(std::move(lien)), instruction_(std::move(instruction)) {}

  std::int64_t execute(const std::vector<Valeur>& parametres) override {
    MYSQL_STMT* st = instruction_.get();
    const Origine origine{nullptr, st};
    // The count must match the statement's markers exactly, and it is checked before any binding
    // is made.
    if (parametres.size() != mysql_stmt_param_count(st)) {
      leve(*lien_, errnum::kArgumentInvalide, 0, "",
           "Nombre de paramètres incorrect pour l'instruction préparée");
    }
    // valeurs must live until the execute below returns, since the bindings point into it.
    Parametres valeurs(parametres);
    if (!valeurs.liens.empty()) {
      verifie(mysql_stmt_bind_param(st, valeurs.liens.data()) != 0, origine, *lien_);
    }
    int echec = 0;
    attend(
        *lien_, [&] { return mysql_stmt_execute_start(&echec, st); },
        [&](int prets) { return mysql_stmt_execute_cont(&echec, st, prets); });
    verifie(echec != 0, origine, *lien_);
    const my_ulonglong lignes = mysql_stmt_affected_rows(st);
    // The library returns (my_ulonglong)-1 when no count is available, and that reads here as 0
    // rows.
    return lignes == static_cast<my_ulonglong>(-1) ? 0 : static_cast<std::int64_t>(lignes);
  }

 private:
  std::shared_ptr<Lien> lien_;
  Instruction instruction_;
};

}  // namespace

std::unique_ptr<InstructionPreparee> ConnexionMariadb::prepare(std::string_view sql) {
  Lien& l = lien();
  Instruction instruction(mysql_stmt_init(l.db));
  verifie(!instruction, {l.db, nullptr}, l);
  MYSQL_STMT* st = instruction.get();
  int echec = 0;
  attend(
      l, [&] { return mysql_stmt_prepare_start(&echec, st, sql.data(), sql.size()); },
      [&](int prets) { return mysql_stmt_prepare_cont(&echec, st, prets); });
  verifie(echec != 0, {nullptr, st}, l);
  return std::make_unique<InstructionPrepareeMariadb>(lien_, std::move(instruction));
}

std::vector<std::vector<Valeur>> ConnexionMariadb::requete(
    std::string_view sql, const std::vector<std::string>& parametres) {
  // Reads the whole result into memory without a server cursor, copying each value of each row.
  std::unique_ptr<CurseurMariadb> curseur = ouvreCurseur(sql, parametres, true);
  std::vector<std::vector<Valeur>> lignes;
  const std::size_t n = curseur->champs().size();
  while (curseur->suivant()) {
    std::vector<Valeur> ligne;
    ligne.reserve(n);
    for (std::size_t i = 0; i < n; ++i) ligne.push_back(curseur->valeur(i));
    lignes.push_back(std::move(ligne));
  }
  return lignes;
}

namespace {

// The server's own word on the session, not a flag of ours: a statement that
// ends a transaction implicitly (DDL) is seen too.
bool enTransaction(const Lien& l) {
  unsigned int statut = 0;
  mariadb_get_infov(l.db, MARIADB_CONNECTION_SERVER_STATUS, &statut);
  return (statut & SERVER_STATUS_IN_TRANS) != 0;
}

}  // namespace

// The server would commit the transaction under way at a second START
// TRANSACTION and accept a COMMIT with none: refused, as the other providers do.
void ConnexionMariadb::debutTransaction() {
  // lien() first checks that the link is open; only after that is *lien_ used to raise.
  if (enTransaction(lien())) {
    leve(*lien_, errnum::kEchecProvider, 0, "", "Une transaction est déjà en cours");
  }
  execute("START TRANSACTION");
}

void ConnexionMariadb::valideTransaction() {
  if (!enTransaction(lien())) {
    leve(*lien_, errnum::kEchecProvider, 0, "", "Aucune transaction à valider");
  }
  execute("COMMIT");
}

void ConnexionMariadb::annuleTransaction() {
  if (!enTransaction(lien())) {
    leve(*lien_, errnum::kEchecProvider, 0, "", "Aucune transaction à annuler");
  }
  execute("ROLLBACK");
}

void ConnexionMariadb::delaiCommande(std::int32_t secondes) {
  // A negative limit becomes 0, meaning no limit. For 30 seconds, MySQL gets max_execution_time =
  // 30000 and MariaDB gets max_statement_time = 30.
  const std::int64_t limite = std::max(secondes, 0);
  // A MySQL server limits only the reads, in milliseconds.
  execute(serveurMysql_ ? "SET SESSION max_execution_time = " + std::to_string(limite * 1000)
                        : "SET SESSION max_statement_time = " + std::to_string(limite));
}

std::vector<InfoTable> ConnexionMariadb::tables() {
  std::vector<InfoTable> resultat;
  for (const auto& ligne : requete("SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES"
                                   " WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME",
                                   {})) {
    const std::string type = texteDe(ligne[1]);
    // BASE TABLE maps to TABLE and VIEW to VIEW; every other type, such as SYSTEM VIEW, maps to
    // SYSTEM TABLE. No owner is given.
    resultat.push_back(InfoTable{texteDe(ligne[0]),
                                 type == "BASE TABLE" ? "TABLE"
                                 : type == "VIEW"     ? "VIEW"
                                                      : "SYSTEM TABLE",
                                 ""});
  }
  return resultat;
}

std::vector<InfoChamp> ConnexionMariadb::colonnes(std::string_view table) {
  std::vector<InfoChamp> champs;
  for (const auto& ligne :
       requete("SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, CHARACTER_MAXIMUM_LENGTH,"
               " NUMERIC_PRECISION, NUMERIC_SCALE, IS_NULLABLE, EXTRA"
               " FROM information_schema.COLUMNS"
               " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
               {std::string(table)})) {
    // Precision and scale are held to 0..1000 before the narrowing cast, and a null reads as 0.
    InfoChamp c = champCatalogueMariadb(
        texteDe(ligne[0]), texteDe(ligne[1]), texteDe(ligne[2]), entierDe(ligne[3]),
        static_cast<std::int32_t>(std::clamp<std::int64_t>(entierDe(ligne[4]), 0, 1000)),
        static_cast<std::int32_t>(std::clamp<std::int64_t>(entierDe(ligne[5]), 0, 1000)));
    c.nullable = texteDe(ligne[6]) == "YES";
    // The Extra text is searched for auto_increment without regard to case.
    c.autoIncrement = text::findNoCase(texteDe(ligne[7]), "auto_increment") != std::string::npos;
    champs.push_back(std::move(c));
  }
  // Finding no column is read as a missing table and raised with SQLSTATE 42S02.
  if (champs.empty())
    leve(lien(), errnum::kTableIntrouvable, 0, "42S02",
         "Table ou requête introuvable : " + std::string(table));
  return champs;
}

std::vector<InfoIndex> ConnexionMariadb::index(std::string_view table) {
  std::vector<InfoIndex> resultat;
  // Columns: Table, Non_unique, Key_name, Seq_in_index, Column_name, ...
  for (const auto& ligne : requete("SHOW KEYS FROM " + nomCite(table), {})) {
    const std::string nom = texteDe(ligne[2]);
    auto idx = std::find_if(resultat.begin(), resultat.end(),
                            [&](const InfoIndex& i) { return i.nom == nom; });
    if (idx == resultat.end()) {
      const bool primaire = nom == "PRIMARY";
      resultat.push_back(
          InfoIndex{nom, texteDe(ligne[0]), primaire, primaire || entierDe(ligne[1]) == 0, {}});
      idx = resultat.end() - 1;
    }
    // A key part with no column name adds no field.
    if (!ligne[4].estNull()) idx->champs.push_back(texteDe(ligne[4]));
  }
  // The primary key comes first, then the others by name without regard to case; the stable sort
  // keeps names that compare equal in the server's order.
  std::stable_sort(resultat.begin(), resultat.end(), [](const InfoIndex& a, const InfoIndex& b) {
    return a.primaire != b.primaire ? a.primaire : text::compareNoCase(a.nom, b.nom) < 0;
  });
  return resultat;
}

}  // namespace regen::db::mariadb
