// cparams: an ordered list of named or positional string parameters, decoded
// from one text and written back to one. The command line (paramsCmd),
// connection descriptions and other parameter texts use it. Indices are
// 1-based; positional entries come first (1..nbPos), named ones follow.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace regen {

class cparams {
 public:
  cparams() = default;

  // The name of entry i ("" for a positional entry). id and Str raise error 9
  // for an index outside 1..nb.
  std::string id(int i) const;
  // The value of entry i; with `supprime`, the entry is deleted and i becomes 0.
  std::string Str(int& i, bool supprime = false);
  std::unique_ptr<cparams> clone() const;
  // Raises error 1 "Paramètre <nom> introuvable !!!" when absent.
  std::string getP(std::string_view nom, bool supprime = false);
  std::string chaine() const;
  // Adds or replaces an entry; a numeric `nom` inserts a positional entry at
  // that index. Returns the entry's index (also stored in `indice` when given).
  int add(std::string_view nom, std::string_view valeur, int position = -1, int* indice = nullptr);
  void del(std::string_view nom);
  std::string addParamPourChaine(std::string_view nom, std::string_view defaut = "",
                                 bool supprime = false, std::string_view alias = "");
  void decode(std::string_view texte);
  int existe(std::string_view nom, int premier = 1) const;
  bool paramRemplace(std::string_view cherche, std::string_view remplace);
  void initSep(std::string_view sep, std::string_view egal, std::string_view guillemet,
               std::string_view echap, bool minuscules);

  int nb() const { return nb_; }
  int nbPos() const { return nbPos_; }
  const std::string& sep() const { return sep_; }
  const std::string& egal() const { return egal_; }
  const std::string& guillemet() const { return guillemet_; }
  const std::string& echap() const { return echap_; }
  bool minuscules() const { return minuscules_; }

 private:
  std::string guillemette(std::string_view valeur) const;
  // Raises error 9 unless 1 <= i <= nb.
  void verifieIndice(int i) const;
  // Inserts an entry at index k (1..nb+1); raises error 6 beyond 32,767 entries.
  void insere(int k, std::string nom, std::string valeur);
  void retire(int k);

  int nbPos_ = 0;
  std::string sep_ = " ";
  std::string egal_ = "=";
  std::string guillemet_ = "\"";
  bool minuscules_ = true;
  int nb_ = 0;
  std::vector<std::string> valeurs_;  // index 0 unused: entries are 1-based
  std::vector<std::string> noms_;
  std::string echap_ = "^";
};

// The command line of the run, decoded by the driver before anything else.
extern cparams paramsCmd;

}  // namespace regen
