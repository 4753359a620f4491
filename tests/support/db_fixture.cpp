/*
 * Test support for the database layer. PrintTo lets gtest failure messages show a Valeur by its
 * kind and content. BaseDeTest creates the base file once through the provider registry, and every
 * later connection reopens that file without creating it. DbTest's helpers read query results
 * through a cursor on its single connection.
 */
#include "support/db_fixture.h"

#include <variant>

namespace regen::db {

// The kind checks run in order, and whatever none of them matches is printed as binary, by its
// byte count.
void PrintTo(const Valeur& v, std::ostream* os) {
  const auto& brut = v.brut();
  if (v.estNull()) {
    *os << "Null";
  } else if (v.estEntier()) {
    *os << "Entier(" << std::get<std::int64_t>(brut) << ")";
  } else if (v.estReel()) {
    *os << "Reel(" << std::get<double>(brut) << ")";
  } else if (v.estTexte()) {
    *os << "Texte(\"" << std::get<std::string>(brut) << "\")";
  } else if (v.estDate()) {
    *os << "Date(" << std::get<Date>(brut).jours << ")";
  } else if (v.estMonnaie()) {
    *os << "Monnaie(" << std::get<Monnaie>(brut).dixMilliemes << " dix-millièmes)";
  } else {
    *os << "Binaire(" << std::get<Binaire>(brut).octets.size() << " octets)";
  }
}

}  // namespace regen::db

namespace regen::testing {

// fichier_ is built from dossier_, which the class declares first, so the folder exists by then.
// The base is opened once with creer set and closed at once, which leaves only the empty file.
BaseDeTest::BaseDeTest(std::string provider)
    : provider_(std::move(provider)), fichier_(dossier_ / "base.mdb") {
  db::ParamsConnexion p = params();
  p.creer = true;
  auto creation = db::creeConnexion(provider_);
  creation->ouvre(p);
  creation->ferme();
}

db::ParamsConnexion BaseDeTest::params() const {
  db::ParamsConnexion p;
  p.dialecte = 0;
  p.base = fichier_;
  return p;
}

std::unique_ptr<db::Connexion> BaseDeTest::connecte() const {
  auto connexion = db::creeConnexion(provider_);
  connexion->ouvre(params());
  return connexion;
}

void DbTest::executeTout(std::initializer_list<std::string_view> instructions) {
  for (const std::string_view sql : instructions) cnx->execute(sql);
}

// Each row copies every field by index until suivant reports no more rows.
std::vector<std::vector<db::Valeur>> lignesDe(db::Connexion& c, std::string_view sql) {
  std::vector<std::vector<db::Valeur>> resultat;
  auto curseur = c.lit(sql);
  while (curseur->suivant()) {
    std::vector<db::Valeur> ligne;
    for (std::size_t i = 0; i < curseur->champs().size(); ++i) ligne.push_back(curseur->valeur(i));
    resultat.push_back(std::move(ligne));
  }
  return resultat;
}

std::vector<std::vector<db::Valeur>> DbTest::lignes(std::string_view sql) {
  return lignesDe(*cnx, sql);
}

// Only the first row's first field is read, and a default Valeur is returned when the query gives
// no row.
db::Valeur DbTest::valeurDe(std::string_view sql) {
  auto curseur = cnx->lit(sql);
  return curseur->suivant() ? curseur->valeur(0) : db::Valeur();
}

}  // namespace regen::testing
