#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/provider.h"
#include "db/ssql.h"
#include "fml/fml.h"
#include "fml/interne.h"
#include "main/run_error.h"
#include "platform/texte.h"

namespace regen {

namespace {

constexpr std::string_view kSource = "Fml::fmlTraduitFnc";

[[noreturn]] void nonTraduisible(std::string_view nom) {
  raiseError(errfml::kAnalyse, "Fonction " + std::string(nom) + " non traduisible",
             std::string(kSource));
}

// The parameters of the call at `position`, each as the range of its
// elements (`fin` excluded).
std::vector<std::pair<int, int>> plagesParametres(const cFml& fml, int position) {
  const cFmlElt& f = fml.ListeElt(position);
  std::vector<std::pair<int, int>> plages;
  if (f.nbPrms > 0) {
    int debut = position + 2;
    int niveau = 0;
    for (int p = debut; p <= f.finAppel; ++p) {
      const cFmlElt& e = fml.ListeElt(p);
      if (niveau == 0 && (p == f.finAppel || estOperateur(e, ","))) {
        plages.emplace_back(debut, p);
        debut = p + 1;
      } else if (estOperateur(e, "(")) {
        ++niveau;
      } else if (estOperateur(e, ")")) {
        --niveau;
      }
    }
  }
  return plages;
}

// The parameter when it is a literal alone.
const cFmlElt* litteral(const cFml& fml, const std::pair<int, int>& plage) {
  const cFmlElt* e = plage.second == plage.first + 1 ? &fml.ListeElt(plage.first) : nullptr;
  return e != nullptr && e->type() == TypeElt::kLitteral && !e->vVal().estNull() ? e : nullptr;
}

std::string nomEntreCrochets(std::string_view nom) {
  return "[" + text::replaceAll(nom, "]", "]]") + "]";
}

std::string colonne(const cFml& fml, const std::pair<int, int>& plage, std::string_view nom,
                    const ColonnesFml* colonnes, std::int32_t& type) {
  const cFmlElt* ref = litteral(fml, plage);
  if (ref == nullptr) nonTraduisible(nom);
  const std::optional<ColonneFml> c =
      colonnes == nullptr ? std::nullopt : colonnes->colonne(ref->SVal());
  if (!c) {
    raiseError(errfml::kAnalyse,
               "Le champ doit etre dans les mesures pour etre utilisé dans les calculs",
               std::string(kSource));
  }
  type = c->type;
  return (c->alias.empty() ? "" : nomEntreCrochets(c->alias) + ".") + nomEntreCrochets(c->champ);
}

std::string partieDate(const db::SsqlDialecte& base, std::string_view partie,
                       const std::string& e) {
  std::string sql;
  switch (base.typ) {
    case db::dialecte::kAccess:
    case db::dialecte::kSqlServer:
    case db::dialecte::kMySql:
      sql = std::string(partie) + "(" + e + ")";
      break;
    case db::dialecte::kOracle:
      sql = "EXTRACT(" + std::string(partie) + " FROM " + e + ")";
      break;
    case db::dialecte::kMobile:
      sql = "DATEPART(" + text::lower(partie) + ", " + e + ")";
      break;
    default:
      break;
  }
  return sql;
}

}  // namespace

namespace fml {

std::string traduitPlage(const cFml& fml, int debut, int fin, const db::SsqlDialecte& base,
                         const ColonnesFml* colonnes, int profondeur) {
  if (profondeur > 2 * kProfondeurMaxFml + 2) {
    raiseError(errfml::kAnalyse, "Formule trop imbriquée", "Fml::fmlPourSQL");
  }
  std::string sql;
  int p = debut;
  while (p < fin) {
    const cFmlElt& e = fml.ListeElt(p);
    if (e.type() == TypeElt::kIdentifiant && e.finAppel > p) {
      std::vector<std::string> prms;
      for (const auto& [d, f] : plagesParametres(fml, p)) {
        prms.push_back(traduitPlage(fml, d, f, base, colonnes, profondeur + 1));
      }
      sql += fmlTraduitFnc(fml, p, prms, base, colonnes);
      p = e.finAppel + 1;
    } else if (e.type() == TypeElt::kLitteral || e.type() == TypeElt::kOperateur) {
      sql += e.pourSQL();
      ++p;
    } else {
      raiseError(errfml::kAnalyse, "Valeur inconnue : " + e.texte(), "Fml::fmlPourSQL");
    }
  }
  return sql;
}

}  // namespace fml

std::string fmlPourSQL(const cFml& fml, const db::SsqlDialecte& base, const ColonnesFml* colonnes) {
  return fml::traduitPlage(fml, 1, fml.NbElt() + 1, base, colonnes, 0);
}

std::string fmlTraduitFnc(const cFml& fml, int position, const std::vector<std::string>& prmsSQL,
                          const db::SsqlDialecte& base, const ColonnesFml* colonnes) {
  const std::string nom = fml.ListeElt(position).texte();
  const std::string cle = text::upper(nom);
  const std::vector<std::pair<int, int>> plages = plagesParametres(fml, position);
  const std::size_t n = prmsSQL.size();
  if (plages.size() != n) nonTraduisible(nom);
  auto exige = [&](std::size_t nb) {
    if (n != nb) nonTraduisible(nom);
  };
  std::string sql;
  if (cle == "FLD" || cle == "FLDN" || cle == "FLDT") {
    exige(1);
    std::int32_t type = -1;
    const std::string c = colonne(fml, plages[0], nom, colonnes, type);
    sql = cle == "FLD"    ? c
          : cle == "FLDN" ? base.SSQLToPasNULL(c, db::ado::adDouble, type)
                          : base.SSQLToPasNULL(c, db::ado::adVarWChar, type);
  } else if (cle == "SAFEVALOFPREV") {
    exige(1);
    sql = "SAFEVALOFPREV!(" + prmsSQL[0] + ")";
  } else if (cle == "CONCAT") {
    sql = n == 0 ? std::string("''") : n == 1 ? prmsSQL[0] : base.SSQLTradConcat_(prmsSQL);
    if (n > 1 && !sql.empty()) sql = "(" + sql + ")";
  } else if (cle == "IF") {
    exige(3);
    sql = base.SSQLToIIF(prmsSQL[0], prmsSQL[1], prmsSQL[2]);
  } else if (cle == "ABS") {
    exige(1);
    sql = "ABS(" + prmsSQL[0] + ")";
  } else if (cle == "ROUND") {
    exige(2);
    const cFmlElt* chiffres = litteral(fml, plages[1]);
    const bool entier = chiffres != nullptr && chiffres->vVal().estNombre() &&
                        std::fabs(chiffres->vVal().enDouble()) <= 15 &&
                        chiffres->vVal().enDouble() == std::trunc(chiffres->vVal().enDouble());
    if (!entier) nonTraduisible(nom);
    sql = base.SSQLToRound(prmsSQL[0], static_cast<std::int32_t>(chiffres->vVal().enDouble()));
  } else if (cle == "YEAR" || cle == "DAY") {
    exige(1);
    sql = partieDate(base, cle, prmsSQL[0]);
  } else if (cle == "NOW") {
    exige(0);
    sql = base.SSQLCouranteDate();
  } else if (cle == "CDATE" || cle == "FORMATDATE") {
    const bool versTexte = cle == "FORMATDATE";
    if (n < 1 || n > 2 || (versTexte && n != 2)) nonTraduisible(nom);
    const cFmlElt* format = n == 2 ? litteral(fml, plages[1]) : nullptr;
    if (n == 2 && (format == nullptr || !format->bAvecGuillemet())) nonTraduisible(nom);
    sql = base.SSQLFormateDate(prmsSQL[0], format == nullptr ? "" : format->SVal(),
                               versTexte ? db::SensDate::VersTexte : db::SensDate::VersDate);
  } else if (cle == "ISNULL") {
    exige(1);
    sql = base.typ == db::dialecte::kAccess ? base.SSQLISNull(prmsSQL[0], db::optcond::kFormeAccess)
                                            : "(" + base.SSQLISNull(prmsSQL[0], 0) + ")";
  }
  if (sql.empty()) nonTraduisible(nom);
  return sql;
}

}  // namespace regen
