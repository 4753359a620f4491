// Runs killed or abandoned, then resumed with `reprise`, on an SQLite volume
// and a MariaDB one: exactly one MVTS_OVAN row per selected row, at least one
// record per row, and no more records done twice than the rows handled since
// the last checkpoint. Then what `reprise` says of a checkpoint that is
// missing, damaged or of other parameters.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "mvt/decodeur_mvt.h"
#include "platform/texte.h"
#include "support/execution.h"
#include "support/installation.h"
#include "support/reprise_signee.h"
#include "support/schema_json.h"
#include "support/selection_ecriture.h"
#include "support/serveur_mariadb.h"

namespace regen {
namespace {

using testing::Installation;
using testing::OptionsInstallation;
using testing::TableInstallation;

constexpr std::int64_t kLignesEntreReprises = 1000;

struct Cible {
  std::string nom;
  bool mariadb = false;
  int lignes = 0;  // of the table that is killed: a few seconds for three runs
  int lot = 0;     // rows by chunks of this size; 0: row by row
};

void PrintTo(const Cible& c, std::ostream* os) { *os << c.nom; }

// Chunks that do not divide the checkpoint's interval.
const Cible kCibles[] = {{"Sqlite", false, 12000},
                         {"MariaDb", true, 2400},
                         {"SqliteLot", false, 12000, 700},
                         {"MariaDbLot", true, 2400, 300}};

// The parameters of every run of the case, then `autres`.
std::vector<std::string> parametres(const Cible& c, std::vector<std::string> autres) {
  if (c.lot > 0) autres.insert(autres.begin(), "lot=" + std::to_string(c.lot));
  return autres;
}

// The most records a kill may leave beyond the checkpoint: the rows
// committed since it was written and, by chunks, the chunk written to the
// file but not yet committed.
std::int64_t margeApresReprise(const Cible& c) {
  return c.lot > 0 ? kLignesEntreReprises + 2 * std::int64_t{c.lot} : kLignesEntreReprises + 1;
}

// A movementable table of `n` rows, identifiers 1 to n, told apart by their
// label.
TableInstallation tableNumerotee(const std::string& nom, int n) {
  std::vector<std::string> lignes;
  for (int i = 1; i <= n; ++i)
    lignes.push_back(std::to_string(i) + ", 'L" + std::to_string(i) + "'");
  return TableInstallation{
      nom, {{"Id" + nom, "DOUBLE"}, {"Libelle", "VARCHAR(20)"}}, std::move(lignes), true};
}

// Makes `nom` again without key, its `n` rows having each identifier
// `fois` times (1, 1, 1, 2, ...), told apart by their label and inserted out
// of identifier order.
void remplitRepetee(const Installation& inst, const std::string& nom, int n, int fois) {
  const std::string base = inst.baseVolume();
  inst.execute(base, {"DROP TABLE " + nom,
                      "CREATE TABLE " + nom + " (Id" + nom + " DOUBLE, Libelle VARCHAR(20))"});
  for (int debut = 0; debut < n; debut += 500) {
    std::string sql = "INSERT INTO " + nom + " (Id" + nom + ", Libelle) VALUES ";
    for (int k = debut; k < std::min(n, debut + 500); ++k) {
      const int i = (k * 7) % n;  // 7 shares no factor with the sizes used
      sql += (k > debut ? ", (" : "(") + std::to_string(i / fois + 1) + ", 'L" + std::to_string(i) +
             "')";
    }
    inst.execute(base, {sql});
  }
}

std::string journal(const Installation& inst) { return text::fromCp1252(inst.journal()); }

std::string cheminReprise(const Installation& inst) {
  return inst.dossierProgramme() + "/Regenerator.VOLUME1.reprise";
}

// The records of table `nom` counted by label.
std::map<std::string, int> enregistrementsParLibelle(const Installation& inst, std::string_view nom,
                                                     bool finCoupeeAdmise = false) {
  std::map<std::string, int> nb;
  const std::string chemin = inst.dossierParam() + "/Ovan.Mvt";
  if (!std::filesystem::exists(chemin)) return nb;
  const std::string contenu = testing::litFichier(chemin);
  testing::DecodeurMvt decodeur(contenu);
  // A run being written, or killed in a write of several pages, may end inside
  // a record; the next run removes it.
  for (const testing::EnregistrementLu& e :
       finCoupeeAdmise ? decodeur.entiers() : decodeur.tout()) {
    if (text::trim(e.nom) != nom) continue;
    for (const testing::ItemLu& item : e.items) {
      if (item.position == 1) ++nb[item.valeur.substr(2)];
    }
  }
  return nb;
}

std::int64_t total(const std::map<std::string, int>& nb) {
  std::int64_t t = 0;
  for (const auto& [libelle, n] : nb) t += n;
  return t;
}

std::int64_t nbMouvements(const Installation& inst, std::string_view nom) {
  std::string n(nom);
  n.resize(8, ' ');
  return inst.valeur(inst.baseVolume(), "SELECT COUNT(*) FROM MVTS_OVAN WHERE NOMTBL = '" + n + "'")
      .enEntier();
}

std::int64_t nbMouvementsDistincts(const Installation& inst) {
  return inst
      .valeur(inst.baseVolume(),
              "SELECT COUNT(*) FROM (SELECT DISTINCT NOMTBL, IDDOUBLE FROM MVTS_OVAN) AS D")
      .enEntier();
}

// The rows of `table` that the checkpoint tells committed (all of them for a
// completed table; 0 without checkpoint).
std::int64_t lignesValidees(const Installation& inst, const std::string& table, int lignes) {
  std::int64_t n = 0;
  if (std::filesystem::exists(cheminReprise(inst))) {
    const nlohmann::json j = testing::litJson(cheminReprise(inst));
    for (const auto& t : j.at("tables_faites")) {
      if (t == table) n = lignes;
    }
    if (j.at("table_en_cours") == table && !j.at("position").is_null()) {
      n = j.at("position").at("lignes").get<std::int64_t>();
    }
  }
  return n;
}

// A server finishes the statement of a client killed in the middle of it.
void attendLaBaseAuRepos(const Installation& inst) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (inst.valeur(inst.baseVolume(),
                     "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                     "AND ID <> CONNECTION_ID()")
                 .enEntier() > 0 &&
         std::chrono::steady_clock::now() < fin) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class RepriseRun : public ::testing::TestWithParam<Cible> {
 protected:
  void SetUp() override {
    if (GetParam().mariadb) {
      REGEN_EXIGE_SERVEUR_MARIADB();
    }
  }

  Installation installation() const {
    OptionsInstallation o;
    o.tables = {testing::tablePsp(), tableNumerotee("UNE", 2), tableNumerotee("GRD", 1)};
    if (GetParam().mariadb) o.mariadb = testing::baseMariaDbNeuve();
    return Installation(o);
  }

  // The selection S of every row.
  static void ecritSelection(const Installation& inst) {
    testing::FichierSel f;
    f.libelle = "Toutes";
    f.version = 5;
    testing::ecritSel(inst.dossierParam() + "/S.Sel", f);
  }

  // Starts a run and ends it with `signal` once GRD has at least `records`
  // records; the run's exit status.
  int interromps(const Installation& inst, std::vector<std::string> args, int records,
                 int signal) const {
    testing::ExecutionFond run(REGENERATOR_EXE,
                               inst.ligneDeCommande("UNE;GRD", "S", parametres(GetParam(), args)),
                               inst.environnement(), inst.racine());
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (run.enCours() && total(enregistrementsParLibelle(inst, "GRD", true)) < records &&
           std::chrono::steady_clock::now() < fin) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.signale(signal);
    const int statut = run.attend();
    if (GetParam().mariadb) attendLaBaseAuRepos(inst);
    return statut;
  }
};

TEST_P(RepriseRun, KilledTwiceAtRandomMomentsThenResumedWritesEveryRowOnce) {
  const int lignes = GetParam().lignes;
  const Installation inst = installation();
  ecritSelection(inst);
  remplitRepetee(inst, "UNE", 3, 2);
  remplitRepetee(inst, "GRD", lignes, 3);
  const unsigned graine = std::random_device{}();
  SCOPED_TRACE("graine " + std::to_string(graine));
  std::mt19937 aleas(graine);
  std::uniform_int_distribution<int> moment(1, lignes / 2);

  // Each kill may leave the rows handled since its last checkpoint to be
  // done again, and no more.
  std::int64_t depuisReprise = 0;
  const int premier = moment(aleas);
  ASSERT_EQ(interromps(inst, {}, premier, SIGKILL), -SIGKILL);
  std::int64_t ecrits = total(enregistrementsParLibelle(inst, "GRD", true));
  std::int64_t valides = lignesValidees(inst, "GRD", lignes);
  EXPECT_LE(ecrits - valides, margeApresReprise(GetParam())) << ecrits << " / " << valides;
  depuisReprise = ecrits - valides;

  const int second = static_cast<int>(ecrits) + moment(aleas);
  const int statut = interromps(inst, {"reprise"}, second, SIGKILL);
  // A run that ended before the kill resumed whole.
  ASSERT_TRUE(statut == -SIGKILL || statut == 0) << statut;
  if (statut == -SIGKILL) {
    const std::int64_t avant = ecrits;
    ecrits = total(enregistrementsParLibelle(inst, "GRD", true));
    const std::int64_t validesEnsuite = lignesValidees(inst, "GRD", lignes);
    EXPECT_GE(validesEnsuite, valides);
    EXPECT_LE(ecrits - avant - (validesEnsuite - valides), margeApresReprise(GetParam()));
    depuisReprise += ecrits - avant - (validesEnsuite - valides);
    const auto r = inst.lance(
        REGENERATOR_EXE, inst.ligneDeCommande("UNE;GRD", "S", parametres(GetParam(), {"reprise"})));
    ASSERT_EQ(r.status, 0) << r.err << journal(inst);
  }

  const std::string j = journal(inst);
  EXPECT_TRUE(j.ends_with("\r\n   TERMINE OK\r\n")) << j.substr(j.size() - 600);
  EXPECT_NE(j.find("Table UNE déjà traitée par le run repris : ignorée"), std::string::npos) << j;
  EXPECT_FALSE(std::filesystem::exists(cheminReprise(inst)));

  // One movement row per identifier, none twice.
  EXPECT_EQ(nbMouvements(inst, "GRD"), lignes / 3);
  EXPECT_EQ(nbMouvements(inst, "UNE"), 2);
  EXPECT_EQ(nbMouvementsDistincts(inst), lignes / 3 + 2);
  // A record for every row, whatever its identifier shares with others.
  const std::map<std::string, int> parLibelle = enregistrementsParLibelle(inst, "GRD");
  EXPECT_EQ(static_cast<int>(parLibelle.size()), lignes);
  EXPECT_LE(total(parLibelle) - lignes, depuisReprise);
  EXPECT_EQ(total(enregistrementsParLibelle(inst, "UNE")), 3);
}

TEST_P(RepriseRun, AbandonedThenResumedWritesEachRecordExactlyOnce) {
  const int lignes = GetParam().lignes;
  const Installation inst = installation();
  ecritSelection(inst);
  remplitRepetee(inst, "UNE", 3, 2);
  remplitRepetee(inst, "GRD", lignes, 3);
  const testing::DossierTemp sortie;
  const std::string rapport = sortie / "rapport.json";
  // Past a row that is not the last of its identifier.
  ASSERT_EQ(interromps(inst, {"rapport=" + rapport}, lignes / 3 + 1, SIGINT), 130);
  const nlohmann::json abandon = testing::litRapport(rapport);
  EXPECT_EQ(abandon.at("statut"), "ABANDON");
  EXPECT_EQ(abandon.at("sortie"), 130);
  EXPECT_EQ(abandon.at("erreur").at("numero"), 61593);
  // The abandon writes the checkpoint of the last row handled.
  const std::int64_t valides = lignesValidees(inst, "GRD", lignes);
  EXPECT_EQ(valides, total(enregistrementsParLibelle(inst, "GRD")));
  EXPECT_EQ(abandon.at("tables").at(1).at("lignes_traitees"), valides);

  const auto r =
      inst.lance(REGENERATOR_EXE,
                 inst.ligneDeCommande("UNE;GRD", "S",
                                      parametres(GetParam(), {"reprise", "rapport=" + rapport})));
  ASSERT_EQ(r.status, 0) << r.err << journal(inst);
  const std::map<std::string, int> parLibelle = enregistrementsParLibelle(inst, "GRD");
  EXPECT_EQ(static_cast<int>(parLibelle.size()), lignes);
  EXPECT_EQ(total(parLibelle), lignes);
  EXPECT_EQ(nbMouvements(inst, "GRD"), lignes / 3);

  const nlohmann::json repris = testing::litRapport(rapport);
  EXPECT_EQ(repris.at("statut"), "TERMINE OK");
  const nlohmann::json& une = repris.at("tables").at(0);
  EXPECT_TRUE(une.at("deja_faite").get<bool>());
  EXPECT_EQ(une.at("lignes_traitees"), 0);
  const nlohmann::json& grd = repris.at("tables").at(1);
  EXPECT_EQ(grd.at("lignes_traitees_avant"), valides);
  EXPECT_EQ(grd.at("lignes_traitees"), lignes - valides);
  EXPECT_EQ(grd.at("enregistrements_fichier"), lignes - valides);
  const std::string j = journal(inst);
  EXPECT_NE(j.find("Génére " + std::to_string(lignes - valides) +
                   " lignes pour la table GRD pour la requete S"),
            std::string::npos)
      << j;
  EXPECT_NE(j.find("Reprise de la table GRD après l'identifiant "), std::string::npos) << j;
}

INSTANTIATE_TEST_SUITE_P(Cibles, RepriseRun, ::testing::ValuesIn(kCibles),
                         [](const auto& essai) { return essai.param.nom; });

// What `reprise` makes of the checkpoint it finds, on a small SQLite volume.
class RepriseParametres : public ::testing::Test {
 protected:
  RepriseParametres() : inst_(options()) {
    testing::FichierSel f;
    f.libelle = "Toutes";
    f.version = 5;
    testing::ecritSel(inst_.dossierParam() + "/S.Sel", f);
    testing::ecritSel(inst_.dossierParam() + "/T.Sel", f);
  }

  static OptionsInstallation options() {
    OptionsInstallation o;
    o.tables = {testing::tablePsp(), tableNumerotee("UNE", 3), tableNumerotee("DEUX", 5),
                tableNumerotee("GRD", kLignesGrd)};
    return o;
  }

  testing::ResultatProcessus lance(std::string_view tbls, std::vector<std::string> autres,
                                   std::string_view sel = "S") const {
    return inst_.lance(REGENERATOR_EXE, inst_.ligneDeCommande(tbls, sel, std::move(autres)));
  }

  std::int64_t enregistrements() const {
    return total(enregistrementsParLibelle(inst_, "UNE")) +
           total(enregistrementsParLibelle(inst_, "DEUX"));
  }

  static constexpr int kLignesGrd = 2500;
  Installation inst_;
};

TEST_F(RepriseParametres, WithoutCheckpointWarnsThenRunsWhole) {
  const auto r = lance("UNE;DEUX", {"reprise"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("attention : reprise : aucun point de reprise " + cheminReprise(inst_)),
            std::string::npos)
      << r.err;
  EXPECT_NE(journal(inst_).find("Attention : reprise : aucun point de reprise"), std::string::npos);
  EXPECT_EQ(enregistrements(), 8);
  EXPECT_FALSE(std::filesystem::exists(cheminReprise(inst_)));
}

TEST_F(RepriseParametres, AFailedRunKeepsItsCompletedTablesForTheResume) {
  // The run fails at the missing table, UNE completed.
  auto r = lance("UNE;ABSENTE;DEUX", {});
  ASSERT_EQ(r.status, 1) << r.err;
  const nlohmann::json point = testing::litJson(cheminReprise(inst_));
  EXPECT_EQ(point.at("tables_faites"), nlohmann::json::array({"UNE"}));
  EXPECT_EQ(point.at("parametres").at("tbls"), nlohmann::json::array({"UNE", "ABSENTE", "DEUX"}));
  EXPECT_EQ(point.dump().find("secret"), std::string::npos) << point.dump();

  // Other parameters: refused, naming the first that differs; nothing written.
  const struct {
    std::string tbls, sel;
    std::vector<std::string> autres;
    std::string parametre;
  } autres[] = {
      // Changed in a table done: only what the run never began may change.
      {"DEUX;UNE;ABSENTE", "S", {"reprise"}, "tbls"},
      {"UNE;ABSENTE;DEUX", "T", {"reprise"}, "sel"},
      {"UNE;ABSENTE;DEUX", "S", {"reprise", "sansmoi"}, "sansmoi"},
      {"UNE;ABSENTE;DEUX", "S", {"reprise", "idserveurmax=5"}, "idserveurmax"},
  };
  for (const auto& c : autres) {
    r = lance(c.tbls, c.autres, c.sel);
    EXPECT_EQ(r.status, 1) << c.parametre;
    EXPECT_NE(r.err.find("reprise : le paramètre " + c.parametre + " diffère"), std::string::npos)
        << r.err;
  }
  EXPECT_EQ(enregistrements(), 3);

  // A trial of the resume: its plan tells what the resume would skip, and
  // the checkpoint stays as it is.
  const std::string garde = testing::litFichier(cheminReprise(inst_));
  r = lance("DEUX;UNE", {"reprise", "essai"});
  EXPECT_EQ(r.status, 1) << "other tables";
  r = lance("UNE;ABSENTE;DEUX", {"reprise", "essai"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(r.out.starts_with("UNE : déjà traitée (reprise), ignorée\n")) << r.out;
  EXPECT_EQ(testing::litFichier(cheminReprise(inst_)), garde);

  // The same parameters: UNE is not done again, the run fails at the same place.
  r = lance("UNE; ABSENTE ;DEUX", {"REPRISE"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(journal(inst_).find("Table UNE déjà traitée par le run repris : ignorée"),
            std::string::npos);
  EXPECT_EQ(enregistrements(), 3);

  // Without reprise the checkpoint is neither trusted nor kept.
  r = lance("UNE;DEUX", {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(enregistrements(), 3 + 8);
  EXPECT_FALSE(std::filesystem::exists(cheminReprise(inst_)));
}

TEST_F(RepriseParametres, ADamagedCheckpointIsAnErrorNamingTheFile) {
  ASSERT_EQ(lance("UNE;ABSENTE", {}).status, 1);
  const std::string entier = testing::litFichier(cheminReprise(inst_));
  for (const std::string& abime :
       {entier.substr(0, entier.size() - 20), std::string("{}"), std::string("\xff\xfe garbage")}) {
    testing::ecritFichier(cheminReprise(inst_), abime);
    const auto r = lance("UNE;ABSENTE", {"reprise"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Fichier de reprise " + cheminReprise(inst_) + " : endommagé"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(journal(inst_).ends_with("\r\n   ECHOUE\r\n"));
    EXPECT_EQ(enregistrements(), 3);
  }
}

// A checkpoint edited or spoilt after a real interrupted run: no edit makes a
// resume pass over a row that no run handled. Each is refused, naming the
// file and what to do, and writes nothing; the checkpoint as written then
// resumes to exactly one record per row.
TEST_F(RepriseParametres, NoEditOfTheCheckpointMakesAResumeSkipARow) {
  using json = nlohmann::ordered_json;
  // Row 2000 cannot be carried: the run fails there, 1,999 rows of GRD done.
  const std::string base = inst_.baseVolume();
  inst_.execute(base, {"UPDATE GRD SET Libelle = replace(hex(zeroblob(20000)), '00', 'xx') "
                       "WHERE IdGRD = 2000"});
  ASSERT_EQ(lance("UNE;GRD;DEUX", {}).status, 1);
  inst_.execute(base, {"UPDATE GRD SET Libelle = 'L2000' WHERE IdGRD = 2000"});
  const std::string chemin = cheminReprise(inst_);
  const std::string entier = testing::litFichier(chemin);
  const json point = json::parse(entier);
  ASSERT_EQ(point.at("table_en_cours"), "GRD") << entier;
  ASSERT_EQ(point.at("position").at("lignes"), 1999) << entier;
  ASSERT_EQ(point.at("position").at("identifiant"), 1999.0) << entier;
  const std::int64_t avant = total(enregistrementsParLibelle(inst_, "GRD"));
  ASSERT_EQ(avant, 1999);

  const auto resigne = [&](auto edite) { return testing::repriseResignee(entier, edite); };
  const auto remplace = [&](const std::string& de, const std::string& par) {
    std::string t = entier;
    const std::size_t i = t.find(de);
    EXPECT_NE(i, std::string::npos) << de;
    return i == std::string::npos ? t : t.replace(i, de.size(), par);
  };
  const struct {
    std::string nom;
    std::string contenu;
  } cas[] = {
      {"first digit of the identifier", remplace("\"identifiant\": 1999", "\"identifiant\": 2999")},
      {"first digit of the identifier, signed",
       resigne([](json& j) { j["position"]["identifiant"] = 2999.0; })},
      {"identifier far past every row, signed",
       resigne([](json& j) { j["position"]["identifiant"] = 1e308; })},
      {"identifier ten times larger, signed",
       resigne([](json& j) { j["position"]["identifiant"] = 19990.0; })},
      {"rows before it changed, signed", resigne([](json& j) { j["position"]["lignes"] = 1998; })},
      {"table in hand listed as done", remplace("\"UNE\"\n  ],", "\"UNE\", \"GRD\"\n  ],")},
      {"table in hand listed as done, signed",
       resigne([](json& j) { j["tables_faites"].push_back("GRD"); })},
      {"a table never begun listed as done", resigne([](json& j) {
         j["tables_faites"] = {"UNE", "DEUX"};
       })},
      {"table in hand moved to a later table",
       resigne([](json& j) { j["table_en_cours"] = "DEUX"; })},
      {"every table done, unsigned", remplace("\"UNE\"\n  ],", "\"UNE\", \"GRD\", \"DEUX\"\n  ],")},
      {"a second position", remplace("\"position\": {",
                                     "\"position\": {\"identifiant\": 2499, "
                                     "\"rang\": 1, \"lignes\": 2499},\n  \"position\": {")},
      {"module past 16 bits", resigne([](json& j) { j["parametres"]["modul"] = 65537; })},
      {"nested 100,000 deep", std::string(100000, '[')},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    testing::ecritFichier(chemin, c.contenu);
    const auto r = lance("UNE;GRD;DEUX", {"reprise"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Fichier de reprise " + chemin), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("supprimez-le et relancez sans reprise"), std::string::npos) << r.err;
    EXPECT_TRUE(journal(inst_).ends_with("\r\n   ECHOUE\r\n"));
    EXPECT_EQ(total(enregistrementsParLibelle(inst_, "GRD")), avant);
    EXPECT_EQ(total(enregistrementsParLibelle(inst_, "DEUX")), 0);
  }

  testing::ecritFichier(chemin, entier);
  const auto r = lance("UNE;GRD;DEUX", {"reprise"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<std::string, int> grd = enregistrementsParLibelle(inst_, "GRD");
  EXPECT_EQ(static_cast<int>(grd.size()), kLignesGrd);
  EXPECT_EQ(total(grd), kLignesGrd);
  EXPECT_EQ(total(enregistrementsParLibelle(inst_, "UNE")), 3);
  EXPECT_EQ(total(enregistrementsParLibelle(inst_, "DEUX")), 5);
}

}  // namespace
}  // namespace regen
