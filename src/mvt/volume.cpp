/*
 * Keeps the process-wide registry and opened volume in one EtatVolume reached through etat(). The
 * driver opens the registry first with vlmOuvreRegistre, which hands the base to the user module
 * and notes whether it has the Utl table. vlmOuvre then finds the volume by name in VLM, checks
 * its folders with vlmControle and the user's rights, and calls vlmOuvreBase. vlmOuvreBase reads
 * the volume's VLMDET rows, opens module 1's bases into six slots and runs vlmOuvreModule, which
 * sets up identifiers, annexes, the movement base and the query builder. Errors travel as RunError
 * and are captured into errCourante at the public entry points.
 */
#include "mvt/volume.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "db/bases_ouvertes.h"
#include "db/brouillage.h"
#include "db/database.h"
#include "db/dbfld.h"
#include "db/dbtbl.h"
#include "db/recordset.h"
#include "mvt/annexes.h"
#include "mvt/identifiants.h"
#include "mvt/mouvement.h"
#include "mvt/utilisateur.h"
#include "platform/fichiers.h"
#include "platform/texte.h"
#include "sel/dictionnaire.h"
#include "sel/selection.h"
#include "support/cparams.h"
#include "support/erreurs.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen {

namespace {

// A restart that keeps failing the same way must not hold the run for ever.
constexpr int kEssaisOuverture = 3;
// The base is locked by another workstation; a lock that outlasted the
// settings' time-out says the same.
constexpr std::int32_t kBaseVerrouillee[] = {errnum::kBaseExclusive, errnum::kFichierBloque,
                                             errnum::kBaseEnUsage, errnum::kVerrou};

constexpr std::int32_t kOptionsLecture = db::optexec::kCourant;
// VLMDET group 1 names a module's parameter folder, not a base; vlmControle filters on the same
// value, written literally in its SQL.
constexpr std::int32_t kGroupeParametres = 1;
constexpr std::string_view kTitreControle = "Controle du volume";
constexpr std::string_view kSansApplication = "SANS APPLICATION";
constexpr std::string_view kTblsMvt = "OvTblMvt.Des";
constexpr std::string_view kTblsHst = "OvTblHst.Des";
constexpr std::int32_t kFlagsDicoMvt = 1;
// An integrated-login connection: no account is needed for a server registry.
constexpr std::string_view kConnexionIntegree = "Ovan ID";

// The static bool's initializer runs once, on the first call, so the database layer is given the
// address of the single state exactly once; that address stays valid for the whole process.
EtatVolume& etat() {
  static EtatVolume e;
  // Formulas read the opened volume through the database layer's view of it.
  [[maybe_unused]] static const bool vu = (db::enregistreSessionVolume(&e), true);
  return e;
}

bool estBlanc(std::string_view texte) { return text::trim(texte).empty(); }

// VLMDET.Module code of an application module, -1 for an unknown module.
int codeModule(std::int16_t module) {
  // The code is also the index into optionsControle: module 4 maps to 2, and any other module, 3
  // included, maps to -1.
  int code = -1;
  switch (module) {
    case modul::kContact:
      code = 0;
      break;
    case modul::kAgent:
      code = 1;
      break;
    case modul::kCatalogue:
      code = 2;
      break;
    default:
      break;
  }
  return code;
}

std::int16_t moduleDuCode(std::int64_t code) {
  // This is the inverse of codeModule: an unknown code, or the -1 of a null Module, yields 0,
  // which matches no module, so ouvreBases skips the row.
  std::int16_t module = 0;
  switch (code) {
    case 0:
      module = modul::kContact;
      break;
    case 1:
      module = modul::kAgent;
      break;
    case 2:
      module = modul::kCatalogue;
      break;
    default:
      break;
  }
  return module;
}

// Dialect of a VLMDET.Type.
std::int32_t dialecteDuType(std::int64_t type) {
  // Any other type, including the 0 of a null column, is taken as a file base.
  std::int32_t dialecte = db::dialecte::kAccess;
  switch (type) {
    case 4:
      dialecte = db::dialecte::kOracle;
      break;
    case 7:
      dialecte = db::dialecte::kSqlServer;
      break;
    case 9:
      dialecte = db::dialecte::kMySql;
      break;
    default:
      break;
  }
  return dialecte;
}

// Slot of a VLMDET.Groupe among the module's bases: 2, 4, 5, 6, 7 and 8 fill
// the main base and the five further slots in turn; -1 for another group.
int slotDuGroupe(std::int64_t groupe) {
  constexpr std::int64_t kGroupes[] = {2, 4, 5, 6, 7, 8};
  int slot = -1;
  // Group values are distinct, so at most one entry matches: group 5 gives slot 2, and group 3
  // gives -1.
  for (int i = 0; i < 6; ++i) {
    if (kGroupes[i] == groupe) slot = i;
  }
  return slot;
}

// The description of a file base: its path as the one parameter, quoted when
// it holds a separator of the description.
std::string descriptionFichier(std::string_view chemin) {
  cparams description;
  // These are the same separators as in nommeUnPiloteOdbc and descriptionBaseFichier, so a
  // description built here decodes the same way there.
  description.initSep(";", "=", "'", "", false);
  description.add("Data Source", chemin);
  return description.chaine();
}

// A registry name that is already a description naming an ODBC driver or
// data source: such a file base is opened as written, not as a path.
bool nommeUnPiloteOdbc(std::string_view nom) {
  cparams description;
  description.initSep(";", "=", "'", "", false);
  description.decode(nom);
  bool odbc = false;
  // Named parameters follow the positional ones, so only they are checked, by name in any case:
  // "dsn=Volumes" gives true, while a description with only positional values gives false.
  for (int i = description.nbPos() + 1; i <= description.nb(); ++i) {
    odbc = odbc || text::equalsNoCase(description.id(i), "Driver") ||
           text::equalsNoCase(description.id(i), "DSN");
  }
  return odbc;
}

// A file base of the installation: relative to the start-up folder, found
// whatever the case of its name.
std::string cheminBaseFichier(std::string_view nom) {
  // Bases resolve against the start-up folder, unlike cheminDossier, which resolves against the
  // current folder.
  return files::findNoCase(resoudChemin(dossier::kInitial, text::trim(nom)));
}

// The description of a file base named in the registry: a plain path, or a
// description of the file form ("Data Source=/srv/base.mdb;Provider=..." or
// the path as its first positional value) whose other parameters stay. Only
// the file's path may reach a message: a server description stored with a
// file kind names no file and fails with the design's "Nom Introuvable",
// its account never read as a path.
std::string descriptionBaseFichier(std::string_view nom) {
  const std::string cheminEntier = cheminBaseFichier(nom);
  std::error_code ec;
  // A name without '=' is a plain path, and so is a name with '=' that exists as a file, such as
  // "/srv/a=b.mdb"; only otherwise is it decoded as a description.
  if (nom.find('=') == std::string_view::npos || std::filesystem::exists(cheminEntier, ec)) {
    return descriptionFichier(cheminEntier);
  }
  cparams description;
  description.initSep(";", "=", "'", "", false);
  description.decode(nom);
  std::string fichier;
  int indice = 0;
  // Looks for a named "Data Source" (exact case) and, failing that, takes the first positional
  // value: "'/srv/base.mdb';Provider=X" gives index 1.
  for (int i = description.nbPos() + 1; i <= description.nb() && indice == 0; ++i) {
    if (description.id(i) == "Data Source") indice = i;
  }
  if (indice == 0 && description.nbPos() > 0) indice = 1;
  if (indice != 0) fichier = description.Str(indice, true);
  // The error is raised before any part of the description, which may hold an account, can reach a
  // message.
  if (text::trim(fichier).empty()) {
    raiseError(errnum::kGeneral,
               "Nom Introuvable : la description d'une base de type fichier ne nomme aucun "
               "fichier (Data Source)",
               "DataBase");
  }
  // The resolved path goes in under "Data Source", and the rest of the decoded description is
  // rebuilt around it.
  description.add("Data Source", cheminBaseFichier(fichier));
  return description.chaine();
}

// A folder of the registry, made absolute against the current folder.
std::string cheminDossier(std::string_view nom) {
  return files::findNoCase(resoudChemin(dossier::kCourant, text::trim(nom)));
}

bool estDossier(const std::string& chemin) {
  std::error_code ec;
  // The error_code overload turns a missing or unreadable path into false rather than an
  // exception.
  return std::filesystem::is_directory(chemin, ec);
}

std::string texteOuVide(const db::Valeur& v) { return v.estNull() ? std::string() : v.enTexte(); }

// Every registry read goes through here, so a read before vlmOuvreRegistre or after
// vlmFermeRegistre raises the settings error.
db::DataBase& registreOuvert() {
  if (!etat().registre) {
    raiseError(errnum::kParametrage, "La base des volumes n'est pas ouverte");
  }
  return *etat().registre;
}

std::unique_ptr<db::Recordset> lit(db::DataBase& base, const std::string& sql) {
  // All registry reads use this one open mode and these read options; callers step with MoveNext
  // and close with rsFerme.
  std::int32_t options = kOptionsLecture;
  return base.OpenRecordSet(sql, db::modeouv::kAvantSeul, options);
}

struct LigneVlmDet {
  // Null columns read as follows: Module -1 (no module), Groupe 0 (the base shared by every slot)
  // and Type 0 (a file base).
  std::int64_t module = -1;
  std::int64_t groupe = 0;
  db::Valeur nom;
  std::int64_t type = 0;
};

// The rows are read whole before any base is opened, so that no reading of
// the registry stays open meanwhile.
std::vector<LigneVlmDet> lignesVlmDet(const std::string& sql) {
  std::vector<LigneVlmDet> lignes;
  std::unique_ptr<db::Recordset> rs = lit(registreOuvert(), sql);
  while (!rs->Eof()) {
    LigneVlmDet l;
    const db::Valeur& module = rs->valeur("Module");
    const db::Valeur& groupe = rs->valeur("Groupe");
    const db::Valeur& type = rs->valeur("Type");
    l.module = module.estNull() ? -1 : module.enEntier();
    l.groupe = groupe.estNull() ? 0 : groupe.enEntier();
    l.nom = rs->valeur("Nom");
    l.type = type.estNull() ? 0 : type.enEntier();
    lignes.push_back(std::move(l));
    rs->MoveNext();
  }
  db::rsFerme(rs);
  return lignes;
}

std::string nomVolume(double idVlm) {
  std::unique_ptr<db::Recordset> rs =
      lit(registreOuvert(), "SELECT * FROM VLM WHERE IdVlm=" + text::formatNumber(idVlm));
  // Empty when the volume's row is gone or its Nom is null.
  std::string nom = rs->Eof() ? std::string() : texteOuVide(rs->valeur("Nom"));
  db::rsFerme(rs);
  return nom;
}

// Reads the volume's VLMDET rows: module 1's parameter folder and bases.
void ouvreBases(double idVlm) {
  EtatVolume& e = etat();
  const auto lignes = lignesVlmDet(
      "SELECT * FROM VLMDET WHERE IdVlmDet=" + text::formatNumber(idVlm) + " ORDER BY Groupe");
  for (const LigneVlmDet& l : lignes) {
    const std::int16_t module = moduleDuCode(l.module);
    const int slot = slotDuGroupe(l.groupe);
    // Only module 1 can be opened here: the bases of the other modules stay closed.
    if (module == modul::kContact && l.groupe == kGroupeParametres) {
      e.repParam = cheminDossier(texteOuVide(l.nom));
    } else if (module == modul::kContact && (l.groupe == 0 || slot >= 0)) {
      const std::int32_t dialecte = dialecteDuType(l.type);
      const std::string nom = texteOuVide(l.nom);
      const std::string description = dialecte == db::dialecte::kAccess && !nommeUnPiloteOdbc(nom)
                                          ? descriptionBaseFichier(nom)
                                          : nom;
      std::shared_ptr<db::DataBase> base;
      // A failed open raises here; bases already placed in slots stay there until vlmOuvreBase's
      // catch calls fermeBases.
      if (!db::ouvreDb(base, description, dialecte)) errPropage(action::kLeve);
      if (l.groupe == 0) {
        for (auto& b : e.bases) b = base;
      } else {
        e.bases[static_cast<std::size_t>(slot)] = base;
      }
    }
  }
}

// The virtual base of the parameter folder, its tables being those of the
// volume's file bases, attached before its table list is loaded so that their
// dictionary is the one it reads.
std::shared_ptr<db::DataBase> ouvreBaseVirtuelle() {
  const EtatVolume& e = etat();
  auto base = std::make_shared<db::DataBase>();
  try {
    base->typ = db::dialecte::kAccess;
    // The SQLite file is looked up in module 1's parameter folder, so ouvreBases must already have
    // set repParam; the file is opened before anything is attached to it.
    base->nom(descriptionFichier(files::findNoCase(files::join(e.repParam, kBaseVirtuelle))));
    base->AvecMvt(true);
    base->resolve(true);
    base->reouvre();
    std::vector<const db::DataBase*> attachees;
    // Group 0 can put one base in several slots, so each pointer is attached only once, with
    // aliases numbered in attach order: {A, B, A, A, A, A} attaches A as base1 and B as base2.
    // Bases of a server dialect are not attached.
    for (const auto& b : e.bases) {
      bool vue = false;
      for (const db::DataBase* a : attachees) vue = vue || a == b.get();
      if (b && !vue && b->typ == db::dialecte::kAccess) {
        attachees.push_back(b.get());
        base->ExecuteSQL("ATTACH DATABASE " + db::litteral(b->nomComplet) + " AS base" +
                             std::to_string(attachees.size()),
                         db::optexec::kCourant);
      }
    }
    base->chargeListeTbl();
  } catch (const RunError& ex) {
    // The half-built base is closed and the error raised again with the same number and source,
    // its description prefixed with the file name and CR LF.
    errCapte(ex);
    base->ferme();
    raiseError(
        errCourante.numero,
        "Impossible d'ouvrir " + std::string(kBaseVirtuelle) + "\r\n" + errCourante.description,
        errCourante.source);
  }
  return base;
}

// Closes the volume's bases and releases what was loaded for them.
void fermeBases() {
  EtatVolume& e = etat();
  // What was loaded from the bases is released first (annex modules, movement module, query
  // builder), then the movement base, then each slot, closed with the registry base passed along.
  // vlmOuvreBase calls this at the start of every attempt, even when nothing is open yet.
  anxMods().libere();
  mvtReinitialise();
  videRequeteur();
  db::libereDb(e.baseMvt);
  for (auto& b : e.bases) db::fermeDb(b, e.registre.get());
}

void oublieVolume() {
  // Resets only the volume's identity and module settings; the bases must already be closed, as
  // vlmOuvreBase and vlmFerme ensure before calling this.
  EtatVolume& e = etat();
  e.idVlm = 0;
  e.nom.clear();
  e.repParam.clear();
  e.suffixe.clear();
  e.moduleCourant = 0;
  reglages().nomApplication = kSansApplication;
  reglages().repModule.clear();
}

bool estVerrouillee(std::int32_t numero) {
  // Decides which message vlmOuvreBase shows for a failed open.
  bool verrou = false;
  for (const std::int32_t n : kBaseVerrouillee) verrou = verrou || n == numero;
  return verrou;
}

}  // namespace

const EtatVolume& etatVolume() { return etat(); }

ParamsRegistre vlmLitIni(std::string_view fichier, std::string_view section) {
  ParamsRegistre p;
  // Each key gets its own length limit, set just before it is read: 255 for the base, 65 for each
  // account value and 120 for the network key.
  std::int32_t taille = 255;
  p.base = getProfil(section, kCleBaseVlm, "", taille, fichier);
  p.type = getProfilEntier(section, kCleTypeBaseVlm, 0, fichier);
  taille = 65;
  p.utilisateur = getProfil(section, kCleUtlBaseVlm, "", taille, fichier);
  taille = 65;
  p.motPasse = getProfil(section, kClePwdBaseVlm, "", taille, fichier);
  taille = 120;
  // The network key goes straight to the process state, not into the returned parameters.
  etat().reseau = getProfil(section, kCleReseau, "", taille, fichier);
  // Only a file registry gets the default name; a blank server description stays blank.
  if (estBlanc(p.base) && p.type == db::dialecte::kAccess) p.base = kBaseVlmDefaut;
  return p;
}

bool vlmOuvreRegistre(const ParamsRegistre& registre) {
  EtatVolume& e = etat();
  // Server dialects form the range kSqlServer to kMySql; a file registry or a type still to be
  // worked out falls outside it.
  const bool serveur =
      registre.type >= db::dialecte::kSqlServer && registre.type <= db::dialecte::kMySql;
  // With a full account, that account becomes the registry's, its password is kept only in
  // scrambled form, and the same name and password are loaded as the current user before the
  // registry base is handed to the user module.
  if (serveur && !estBlanc(registre.utilisateur) && !estBlanc(registre.motPasse)) {
    e.utilisateurRegistre = registre.utilisateur;
    e.motPasseRegistre = db::brouille(registre.motPasse);
    utlCharge(-1, registre.utilisateur, registre.motPasse);
  } else if (serveur && utlNom().empty() &&
             registre.base.find(kConnexionIntegree) == std::string::npos) {
    raiseError(errnum::kParametrage, "Pas d'identification (paramètre sans doute)");
  }

  std::shared_ptr<db::DataBase> base;
  bool ouverte = false;
  try {
    const std::string description =
        registre.type == db::dialecte::kAccess && !nommeUnPiloteOdbc(registre.base)
            ? descriptionBaseFichier(registre.base)
            : registre.base;
    ouverte = db::ouvreDb(base, description, registre.type);
  } catch (const RunError& ex) {
    errCapte(ex);
  }
  if (!ouverte) {
    // The provider's own message says why (locked, missing, refused); keep it
    // under the product's message.
    const std::string cause = errCourante.numero != 0 ? errCourante.description : "";
    errCourante = ErrRec{errnum::kParametrage, "",
                         "Impossible d'ouvrir la base des volumes.\r\nProgramme interrompu" +
                             (cause.empty() ? std::string() : "\r\n" + cause),
                         ""};
    errPropage(action::kLeve);
  }

  e.registre = base;
  utlBaseRegistre(base);
  e.gestionUtl = base->ExisteTbl("Utl", true);
  const db::DbTbl* utl = e.gestionUtl ? base->trouveTbl("Utl") : nullptr;
  const db::DbFld* nom = utl != nullptr ? utl->ListeFld("Nom") : nullptr;
  // 0 when the registry has no Utl table, or Utl has no Nom field.
  e.longueurNomUtl = nom != nullptr ? nom->Lg() : 0;
  // When the settings gave the unknown type and the base turned out to be a server, the account
  // actually used is read back from the base.
  if (base->typ >= db::dialecte::kSqlServer && registre.type == db::dialecte::kInconnu) {
    e.utilisateurRegistre = base->UID();
    e.motPasseRegistre = db::brouille(base->Pwd());
  }
  return true;
}

bool vlmOuvreRegistreIni(std::string_view fichier, std::string_view section,
                         std::string_view utilisateur, std::string_view motPasse) {
  ParamsRegistre p = vlmLitIni(fichier, section);
  // A non-blank user replaces both settings values, including the password, even when the password
  // given is blank.
  if (!estBlanc(utilisateur)) {
    p.utilisateur = utilisateur;
    p.motPasse = motPasse;
  }
  return vlmOuvreRegistre(p);
}

void vlmFermeRegistre() {
  EtatVolume& e = etat();
  utlBaseRegistre(nullptr);
  db::fermeDb(e.registre);
  e.gestionUtl = false;
  e.longueurNomUtl = 0;
  e.utilisateurRegistre.clear();
  e.motPasseRegistre.clear();
}

void vlmOptionControle(std::int16_t module, std::int32_t options) {
  const int code = codeModule(module);
  // Only modules 1, 2 and 4 have an option: module 4 lands at index 2, and module 3 raises.
  if (code < 0) raiseError(errnum::kGeneral, "Module " + std::to_string(module) + " inconnu");
  etat().optionsControle[static_cast<std::size_t>(code)] = options;
}

bool vlmOuvre(std::string_view nom) {
  errVide(errCourante);
  bool ouvert = false;
  try {
    db::DataBase& registre = registreOuvert();
    std::unique_ptr<db::Recordset> rs =
        lit(registre, "SELECT IdVlm FROM VLM WHERE Nom= " + db::litteral(nom));
    // 0 means no such volume: either no row or a null IdVlm.
    const double idVlm = rs->Eof() || rs->valeur(0).estNull() ? 0 : rs->valeur(0).enDouble();
    db::rsFerme(rs);
    if (idVlm == 0) {
      errCourante = ErrRec{errnum::kGeneral, "", "Volume " + std::string(nom) + " introuvable", ""};
    } else {
      rs = lit(registre, "SELECT * FROM VLM WHERE IdVlm=" + text::formatNumber(idVlm));
      const bool existe = !rs->Eof();
      db::rsFerme(rs);
      if (existe && vlmControle(idVlm, true)) {
        // Rights are checked only when someone is identified; a user not declared on the volume
        // raises 61453, which is captured below like every other error.
        if (utlId() != 0) utlDroitsVolume(utlId(), idVlm);
        ouvert = vlmOuvreBase(idVlm);
      }
    }
  } catch (const RunError& ex) {
    errCapte(ex);
  }
  // The generic message is set only when no step recorded a reason, as when the row is missing on
  // the second read.
  if (!ouvert && errCourante.numero == 0) {
    errCourante = ErrRec{errnum::kGeneral, "",
                         "Problème lors de l'ouverture du volume " + std::string(nom), ""};
  }
  return ouvert;
}

bool vlmControle(double idVlm, bool rapport) {
  if (rapport) errVide(errCourante);
  // Only the group 1 rows, the modules' parameter folders, are checked; for each module, the first
  // row whose Module equals its code is used.
  const auto lignes = lignesVlmDet(
      "SELECT * FROM VLMDET WHERE IdVlmDet=" + text::formatNumber(idVlm) + " AND Groupe=1");
  constexpr struct {
    std::int16_t module;
    std::string_view sansBase;
  } kModules[] = {{modul::kContact, "base sans prospect"},
                  {modul::kAgent, "base sans agent"},
                  {modul::kCatalogue, "base sans catalogue"}};
  // Modules are checked in the order contact, agent, catalogue, and only the first failure is
  // kept: with the default options {1, 1, 0}, a volume with only a valid contact folder fails with
  // "base sans agent".
  std::string message;
  for (const auto& m : kModules) {
    const int code = codeModule(m.module);
    const bool requis =
        (etat().optionsControle[static_cast<std::size_t>(code)] & kModuleRequis) != 0;
    const LigneVlmDet* ligne = nullptr;
    for (const LigneVlmDet& l : lignes) {
      if (ligne == nullptr && l.module == code) ligne = &l;
    }
    std::string echec;
    if (ligne == nullptr) {
      if (requis) echec = m.sansBase;
    } else if (estBlanc(texteOuVide(ligne->nom))) {
      // A catalogue that is not required may leave its folder unset.
      if (m.module != modul::kCatalogue || requis) echec = "Chemin vide !";
    } else {
      // A row that is present is checked even for a module that is not required, so a wrong folder
      // still fails it.
      const std::string chemin = cheminDossier(texteOuVide(ligne->nom));
      if (!estDossier(chemin)) echec = "Chemin " + chemin + " introuvable !";
    }
    if (message.empty()) message = echec;
  }
  const bool ok = message.empty();
  if (!ok && rapport) {
    errCourante = ErrRec{errnum::kGeneral, std::string(kTitreControle), message, ""};
  }
  return ok;
}

bool vlmOuvreBase(double idVlm) {
  EtatVolume& e = etat();
  bool ouvert = false;
  bool essaie = true;
  // Each attempt starts from closed bases, and only the restart error is retried, for at most
  // kEssaisOuverture attempts in all: a third restart error ends the loop.
  for (int essai = 1; essaie; ++essai) {
    fermeBases();
    try {
      ouvreBases(idVlm);
      // The identifier and name are set before the module opens, since vlmOuvreModule's message
      // for a missing main base names the volume.
      e.idVlm = idVlm;
      e.nom = nomVolume(idVlm);
      Reglages& r = reglages();
      std::int32_t taille = 0;
      r.repSpecifique =
          getProfil(r.nomApplication, "Spécifique", r.repSpecifique, taille, r.fichierIni);
      const std::string anxPsp = std::string(kTableAnxMod) + std::string(kSuffixePsp);
      // The "_PSP" suffix is kept only when the main base has the annex table with that suffix;
      // the annex check and the annex list both depend on it.
      e.suffixe = e.bases[0] && e.bases[0]->ExisteTbl(anxPsp, true) ? std::string(kSuffixePsp)
                                                                    : std::string();
      vlmOuvreModule(modul::kContact);
      ouvert = true;
      essaie = false;
    } catch (const RunError& ex) {
      errCapte(ex);
      fermeBases();
      essaie = errCourante.numero == errnum::kRelanceOuverture && essai < kEssaisOuverture;
    }
  }
  if (!ouvert) {
    // The user sees the lock message or the incorrect-base message with the reason, and the volume
    // state is reset so that no partly opened volume remains.
    const std::string message = estVerrouillee(errCourante.numero)
                                    ? "La base est en cours de définition par un autre poste"
                                    : "La base est incorrecte.";
    msgBox(message + "\r\n" + errCourante.description, style::kExclamation, "");
    oublieVolume();
  }
  return ouvert;
}

void vlmOuvreModule(std::int16_t module) {
  EtatVolume& e = etat();
  if (module != modul::kContact) {
    raiseError(errnum::kRefus, "Impossible d'ouvrir le modul " + std::to_string(module));
  }
  // Identifier files are set up from the parameter folder before the main base is checked.
  idtInit(e.repParam);
  // Slot 0 is the main base, filled by group 2 or by group 0.
  const std::shared_ptr<db::DataBase> principale = e.bases[0];
  if (!principale) {
    raiseError(errnum::kMessage, "Le volume " + e.nom + " n'a pas de base de prospects");
  }
  anxVerifBase(*principale, e.suffixe);
  // A file main base gets the virtual base as its movement base; a server main base is used
  // directly.
  e.baseMvt = principale->typ == db::dialecte::kAccess ? ouvreBaseVirtuelle() : principale;
  mvtInit(e.repParam, e.baseMvt, kTblsMvt, kTblsHst, kFlagsDicoMvt);
  parametreRequeteur(e.repParam, e.baseMvt);
  // moduleCourant is set before the folder callback is installed, because repSelModule raises
  // unless module 1 is current.
  e.moduleCourant = modul::kContact;
  reglages().repModule = e.repParam;
  fixeRepSelModule([](std::int32_t m) { return repSelModule(static_cast<std::int16_t>(m)); });
  // The annex module list is loaded last, from the main base, through the description table that
  // the suffix selects.
  anxMods().chargeListe(*principale, anxTableDescription(e.suffixe));
}

void vlmChoisitModule(std::int16_t module) {
  EtatVolume& e = etat();
  // A module outside 1 to 4, or the module that is already current, is ignored without error.
  if (module != e.moduleCourant && module >= 1 && module <= 4) {
    idtInit(repSelModule(module));
    if (module != modul::kContact) {
      raiseError(errnum::kMessage, "Module " + std::to_string(module) + " n'est pas utilisable");
    }
    e.moduleCourant = module;
  }
}

std::string repSelModule(std::int16_t module) {
  const EtatVolume& e = etat();
  // 0 asks for the current module and is treated as module 1; any call raises unless module 1 is
  // current, which holds from vlmOuvreModule until oublieVolume resets it.
  const bool contact = module == modul::kContact || module == 0;
  if (!contact || e.moduleCourant != modul::kContact) {
    raiseError(errnum::kGeneral, "Module " + std::to_string(module) + " n'est pas chargé");
  }
  return e.repParam;
}

bool vlmFerme() {
  const EtatVolume& e = etat();
  // A volume counts as open while its identifier, movement base or any slot is set; otherwise
  // nothing is closed, and the result is true either way.
  bool ouvert = e.idVlm != 0 || e.baseMvt != nullptr;
  for (const auto& b : e.bases) ouvert = ouvert || b != nullptr;
  if (ouvert) {
    // The folder callback installed by vlmOuvreModule is removed before the bases close.
    fixeRepSelModule({});
    fermeBases();
    oublieVolume();
  }
  return true;
}

std::shared_ptr<db::DataBase> vlmBaseMvt() { return etat().baseMvt; }

}  // namespace regen
