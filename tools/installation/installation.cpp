#include "installation/installation.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "db/provider.h"
#include "main/reglages.h"
#include "main/run_error.h"
#include "mvt/format_compteurs.h"
#include "platform/profil_ini.h"
#include "platform/texte.h"

namespace regen::installation {

namespace {

constexpr std::string_view kModuleMvtDefaut = "PROSPECT";

std::unique_ptr<db::Connexion> connecte(const std::string& base, bool creer) {
  db::ParamsConnexion p;
  p.dialecte = 0;
  p.base = base;
  p.creer = creer;
  auto connexion = db::creeConnexion("sqlite");
  connexion->ouvre(p);
  return connexion;
}

std::string sqlTexte(std::string_view texte) {
  return "'" + text::replaceAll(texte, "'", "''") + "'";
}

// A text file of the product: Windows-1252, every line ended by CR LF.
void ecritTexte(const std::string& chemin, const std::vector<std::string>& lignes) {
  std::string contenu;
  for (const std::string& l : lignes) contenu += l + "\r\n";
  ecritFichier(chemin, text::toCp1252(contenu));
}

std::string creeTable(const TableInstallation& t) {
  std::string sql = "CREATE TABLE [" + t.nom + "] (";
  for (std::size_t i = 0; i < t.colonnes.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += "[" + t.colonnes[i].nom + "] " + t.colonnes[i].type;
    if (i == 0) sql += " PRIMARY KEY";
  }
  return sql + ")";
}

}  // namespace

TableInstallation tablePsp(std::vector<std::string> lignes) {
  return TableInstallation{
      "PSP", {{"idCtc", "DOUBLE"}, {"Nom", "VARCHAR(50)"}}, std::move(lignes), true};
}

Installation::Installation(std::string racine, OptionsInstallation options)
    : racine_(std::move(racine)), options_(std::move(options)) {
  if (options_.moduleMvt.empty()) options_.moduleMvt = kModuleMvtDefaut;
  std::filesystem::create_directories(dossierProgramme());
  std::filesystem::create_directories(dossierParam());
  std::filesystem::create_directories(dossierAgents());
  ecritIni(kSection, "BaseVlm", registre());
  ecritIni(kSection, "TypeBaseVlm", "0");
  creeRegistre();
  creeVolume();
  creeFichiersParametres();
}

std::string Installation::dossierProgramme() const { return racine_ + "/programme"; }
std::string Installation::fichierIni() const { return racine_ + "/ovan.ini"; }
std::string Installation::registre() const { return racine_ + "/vlm.Mdb"; }
std::string Installation::dossierVolume() const {
  return racine_ + "/volume" + text::formatNumber(options_.idVlm);
}
std::string Installation::dossierParam() const { return dossierVolume() + "/prospects"; }
std::string Installation::dossierAgents() const { return dossierVolume() + "/agents"; }
std::string Installation::baseVolume() const { return dossierVolume() + "/prospects.mdb"; }
std::string Installation::baseVirtuelle() const { return dossierParam() + "/BVIRTUEL.MDB"; }
std::string Installation::journal() const {
  return litFichier(dossierProgramme() + "/Regenerator.jrn");
}

void Installation::execute(const std::string& base,
                           std::initializer_list<std::string_view> sql) const {
  auto connexion = connecte(base, false);
  for (const std::string_view instruction : sql) connexion->execute(instruction);
}

db::Valeur Installation::valeur(const std::string& base, std::string_view sql) const {
  auto connexion = connecte(base, false);
  auto curseur = connexion->lit(sql);
  return curseur->suivant() ? curseur->valeur(0) : db::Valeur();
}

void Installation::ecritIni(std::string_view section, std::string_view cle,
                            std::string_view valeur) const {
  if (!profile::write(fichierIni(), section, cle, valeur)) {
    raiseError(errnum::kMessage, "cannot write " + fichierIni());
  }
}

void Installation::creeRegistre() const {
  auto cnx = connecte(registre(), true);
  for (const char* sql : {"CREATE TABLE VLM (IdVlm DOUBLE, Nom VARCHAR(50))",
                          "CREATE TABLE VLMDET (IdVlmDet DOUBLE, Module SMALLINT, Groupe SMALLINT, "
                          "Nom VARCHAR(255), Type SMALLINT)",
                          "CREATE TABLE Utl (IdUtl DOUBLE, Nom VARCHAR(20), MotPasse VARCHAR(20))",
                          "CREATE TABLE VlmUtl (IdUtl DOUBLE, IdVlm DOUBLE, Niveau SMALLINT)"}) {
    cnx->execute(sql);
  }
  const std::string id = text::formatNumber(options_.idVlm);
  cnx->execute("INSERT INTO VLM VALUES (" + id + ", " + sqlTexte(options_.volume) + ")");
  const struct {
    int module, groupe;
    std::string nom;
  } details[] = {{0, 1, dossierParam()}, {0, 0, baseVolume()}, {1, 1, dossierAgents()}};
  for (const auto& d : details) {
    cnx->execute("INSERT INTO VLMDET VALUES (" + id + ", " + std::to_string(d.module) + ", " +
                 std::to_string(d.groupe) + ", " + sqlTexte(d.nom) + ", 0)");
  }
  for (const UtilisateurInstallation& u : options_.utilisateurs) {
    cnx->execute("INSERT INTO Utl VALUES (" + text::formatNumber(u.id) + ", " + sqlTexte(u.nom) +
                 ", " + (u.motPasse ? sqlTexte(*u.motPasse) : "NULL") + ")");
    for (const double v : u.volumes) {
      cnx->execute("INSERT INTO VlmUtl VALUES (" + text::formatNumber(u.id) + ", " +
                   text::formatNumber(v) + ", " + std::to_string(u.niveau) + ")");
    }
  }
}

void Installation::creeVolume() const {
  auto cnx = connecte(baseVolume(), true);
  cnx->execute(
      "CREATE TABLE MVTS_OVAN (NOMTBL TEXT(8), IDDOUBLE DOUBLE, DT DATETIME, OP TEXT(1), "
      "UNIQUE (NOMTBL, IDDOUBLE, OP))");
  for (const TableInstallation& t : options_.tables) {
    cnx->execute(creeTable(t));
    // One transaction per table: a large sample is written in seconds.
    cnx->execute("BEGIN");
    for (const std::string& ligne : t.lignes) {
      cnx->execute("INSERT INTO [" + t.nom + "] VALUES (" + ligne + ")");
    }
    cnx->execute("COMMIT");
  }
  connecte(baseVirtuelle(), true)->ferme();
}

void Installation::creeFichiersParametres() const {
  const std::string& param = dossierParam();
  ecritTexte(param + "/MVT.PRM", {std::string("0,") + (options_.mouvementsActifs ? "1" : "0") +
                                  ",\"Ovan.Mvt\",\"\",\"" + options_.moduleMvt + "\""});
  ecritTexte(param + "/Idt.Prm",
             {text::formatNumber(options_.idtMin), text::formatNumber(options_.idtMax)});
  std::string entete(formatcompteurs::kTailleEntete, '\0');
  const std::int16_t version = formatcompteurs::kVersion;
  entete[0] = static_cast<char>(version & 0xFF);
  entete[1] = static_cast<char>((version >> 8) & 0xFF);
  ecritFichier(param + "/IdtT.Prm", entete);

  std::vector<std::string> champs;
  std::vector<std::string> descriptif = {"'Tables mouvementables", "[" + options_.moduleMvt + "]"};
  for (const TableInstallation& t : options_.tables) {
    for (const ColonneInstallation& c : t.colonnes) {
      champs.push_back(t.nom + "\t" + t.nom + "\t" + c.nom + "\t" + t.nom + "\t" + c.nom + "\t4\t");
    }
    if (t.mouvementable) descriptif.push_back(t.nom);
  }
  ecritTexte(param + "/OVFLDS.Dct", champs);
  ecritTexte(param + "/OVTBLS.Dct", {"'Liens entre alias"});
  ecritTexte(dossierProgramme() + "/OvTblMvt.Des", descriptif);
}

std::vector<std::string> Installation::ligneDeCommande(std::string_view tbls, std::string_view sel,
                                                       std::vector<std::string> autres) const {
  const UtilisateurInstallation& u = options_.utilisateurs.at(0);
  std::vector<std::string> args = {"volume=" + options_.volume,
                                   "tbls=" + std::string(tbls),
                                   "ini=ovan.ini," + std::string(kSection),
                                   "modul=1",
                                   "utl=" + u.nom,
                                   "pwd=" + u.motPasse.value_or(""),
                                   "sel=" + std::string(sel)};
  args.insert(args.end(), autres.begin(), autres.end());
  return args;
}

std::vector<std::pair<std::string, std::string>> Installation::environnement() const {
  return {{"REGENERATOR_HOME", dossierProgramme()}, {"LC_ALL", "C"}};
}

void Installation::appliqueReglages() const {
  Reglages& r = reglages();
  r.cheminAppli = dossierProgramme();
  r.repInitial = racine();
  r.repRessource = racine();
  r.fichierIni = fichierIni();
  r.sectionIni = kSection;
  r.fichierIniProduit = fichierIni();
  r.sectionIniProduit = kSection;
  r.modeSilence = 7;
}

std::string litFichier(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void ecritFichier(const std::string& chemin, const std::string& contenu) {
  std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
  f << contenu;
  if (!f.flush()) raiseError(errnum::kMessage, "cannot write " + chemin);
}

}  // namespace regen::installation
