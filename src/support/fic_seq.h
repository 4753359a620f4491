// cFicSeqW: the journal writer. Appends Windows-1252 lines with CR LF to one
// file, indenting paragraphs by 3 blanks per level; every entry opens, appends
// and closes the file unless a caller holds it open with openF, so that the
// file is complete on disk after every entry and other processes can share it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace regen {

class cFicSeqW {
 public:
  cFicSeqW() = default;
  ~cFicSeqW();
  cFicSeqW(const cFicSeqW&) = delete;
  cFicSeqW& operator=(const cFicSeqW&) = delete;

  // chemin = the name resolved for the kind of folder (resoudChemin); with
  // `supprime`, an existing file is deleted.
  void Init(std::int32_t typeChemin, std::string_view nomFic, bool supprime);
  void addSuite(std::string_view texte);
  int indent() const { return profondeur_; }
  void commenceP(std::string_view texte);
  void termineP(std::string_view texte);
  // A level of -1 stands for the current depth and is replaced by it; a level
  // below -1 is written as level 0. The by-value forms take a const reference
  // so that a call with a level variable is not ambiguous. Raises error 57 when
  // the file cannot be written once opened.
  void add(std::string_view texte, int& niveau);
  void add(std::string_view texte, const int& niveau = -1);
  void addParagraphe(std::string_view titre, std::string_view texte, int& niveau);
  void addParagraphe(std::string_view titre, std::string_view texte, const int& niveau = -1);
  void closeF();
  // Up to 3 attempts 500 ms apart; false when the file cannot be opened.
  bool openF();
  void closeParagraph();

  const std::string& chemin() const { return chemin_; }
  int largeur() const { return largeur_; }
  void setLargeur(int largeur) { largeur_ = largeur; }
  int profondeur() const { return profondeur_; }
  int dernierNiveau() const { return dernierNiveau_; }
  bool estOuvert() const { return fic_ != nullptr; }

 private:
  void ecrit(std::string_view ligne);  // one line + CR LF, converted to Windows-1252
  void ferme();                        // closes without writing `suite`, ignoring errors
  [[noreturn]] void erreurEcriture(int numeroSysteme) const;

  std::string chemin_;
  int largeur_ = 80;
  int profondeur_ = 0;
  int dernierNiveau_ = 0;
  std::string suite_;
  std::FILE* fic_ = nullptr;  // the open file; nullptr when closed (noFic = 0)
};

// The run's journal, created by the driver first and released last; the
// error module writes to it while it exists.
extern std::unique_ptr<cFicSeqW> journal;

}  // namespace regen
