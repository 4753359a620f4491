/*
 * Implements the journal writer: add and addParagraphe open the file for one entry when it is
 * closed and close it afterwards, while an entry written to a file that is already open leaves it
 * open. Text queued by addSuite is joined in front of the next entry or flushed by closeF.
 * commenceP and termineP move the depth that level -1 stands for, and dernierNiveau_ decides when
 * a blank line separates an entry from a deeper one before it. A failed write raises through
 * erreurEcriture, after any file opened for that entry alone is closed.
 */
#include "support/fic_seq.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/fichiers.h"
#include "platform/texte.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen {

std::unique_ptr<cFicSeqW> journal;

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr int kEssaisOuverture = 3;
constexpr auto kAttenteOuverture = std::chrono::milliseconds(500);

// Three blanks per level; add calls it only for levels above 0.
std::string blancs(int niveau) { return std::string(3 * static_cast<std::size_t>(niveau), ' '); }

std::string tildes(int n) { return std::string(n > 0 ? static_cast<std::size_t>(n) : 0, '~'); }

}  // namespace

cFicSeqW::~cFicSeqW() {
  try {
    closeF();
  } catch (const RunError&) {
    // A destructor cannot report: the entry that could not be written is lost.
    fic_ = nullptr;
  }
}

void cFicSeqW::Init(std::int32_t typeChemin, std::string_view nomFic, bool supprime) {
  chemin_ = files::findNoCase(resoudChemin(typeChemin, nomFic));
  // Failures to delete are ignored, so a file that cannot be removed is appended to.
  if (supprime && ficExiste(chemin_)) {
    std::error_code ec;
    std::filesystem::remove(chemin_, ec);
  }
}

// Queued text precedes the next entry on its own lines, or is written alone by closeF.
void cFicSeqW::addSuite(std::string_view texte) { suite_ += texte; }

void cFicSeqW::commenceP(std::string_view texte) {
  if (!texte.empty()) add(texte, -1);
  ++profondeur_;
}

void cFicSeqW::termineP(std::string_view texte) {
  if (!texte.empty()) add(texte, -1);
  if (profondeur_ > 0) --profondeur_;
}

// Copies the level so that the int& form can replace -1 without writing to a constant argument.
void cFicSeqW::add(std::string_view texte, const int& niveau) {
  int n = niveau;
  add(texte, n);
}

void cFicSeqW::add(std::string_view texte, int& niveau) {
  if (niveau == -1) niveau = profondeur_;
  // A closed file is opened for this entry and closed after it; if all three attempts fail, the
  // entry is dropped without error and the queued text is kept.
  const bool ouvertIci = !estOuvert();
  if (!ouvertIci || openF()) {
    try {
      std::string entree(texte);
      if (!suite_.empty()) {
        entree = entree.empty() ? suite_ : suite_ + std::string(kCrLf) + entree;
        suite_.clear();
      }
      // A level below 0 other than -1 is written as level 0.
      if (niveau > 0 && !entree.empty()) {
        // A blank line separates this entry from a deeper one before it.
        if (dernierNiveau_ > niveau) ecrit("");
        const std::string retrait = blancs(niveau);
        ecrit(retrait + text::replaceAll(entree, kCrLf, std::string(kCrLf) + retrait));
        dernierNiveau_ = niveau;
      } else {
        ecrit(entree);
      }
    } catch (const RunError&) {
      if (ouvertIci) ferme();
      throw;
    }
    if (ouvertIci) closeF();
  }
}

void cFicSeqW::addParagraphe(std::string_view titre, std::string_view texte, const int& niveau) {
  int n = niveau;
  addParagraphe(titre, texte, n);
}

void cFicSeqW::addParagraphe(std::string_view titre, std::string_view texte, int& niveau) {
  if (niveau == -1) niveau = profondeur_;
  const bool ouvertIci = !estOuvert();
  if (!ouvertIci || openF()) {
    try {
      const int largeur = largeur_;
      const int longueur = static_cast<int>(text::length(titre));
      const std::string crlf(kCrLf);
      if (longueur == 0) {
        add(crlf + tildes(largeur), niveau);
      } else if (longueur < largeur - 2) {
        // Half the room left, rounded to the nearest integer, halves to the even one.
        const int reste = largeur - longueur - 2;
        // E.g. width 80 and a 5-character title leave 73; 36.5 rounds to even 36, giving 36
        // tildes, the title between blanks, then 37 tildes, 80 in all.
        int avant = reste / 2;
        if (reste % 2 != 0 && avant % 2 != 0) ++avant;
        add(crlf + tildes(avant) + " " + std::string(titre) + " " +
                tildes(largeur - longueur - avant - 2),
            niveau);
      } else {
        add(crlf + tildes(largeur), niveau);
        add("~~ " + std::string(titre), niveau);
      }
      if (!text::trim(texte).empty()) {
        add("~~ " + text::replaceAll(texte, kCrLf, crlf + "~~ ") + crlf, niveau);
      }
      // One more than the paragraph's level, so the next entry at that level or shallower (above
      // 0) starts after a blank line.
      dernierNiveau_ = niveau + 1;
    } catch (const RunError&) {
      if (ouvertIci) ferme();
      throw;
    }
    if (ouvertIci) closeF();
  }
}

void cFicSeqW::closeF() {
  if (estOuvert()) {
    std::string reste;
    // suite_ is emptied before the write, so a failed write does not leave the text to be written
    // again.
    reste.swap(suite_);
    try {
      if (!reste.empty()) ecrit(reste);
    } catch (const RunError&) {
      ferme();
      throw;
    }
    const int code = std::fclose(fic_);
    fic_ = nullptr;
    if (code != 0) erreurEcriture(errno);
  }
}

bool cFicSeqW::openF() {
  for (int essai = 1; essai <= kEssaisOuverture && !estOuvert(); ++essai) {
    if (essai > 1) std::this_thread::sleep_for(kAttenteOuverture);
    // Binary append mode keeps the CR LF bytes exactly as written.
    fic_ = std::fopen(chemin_.c_str(), "ab");
  }
  return estOuvert();
}

// A full-width rule at level 1, so indented by 3 blanks.
void cFicSeqW::closeParagraph() { add(tildes(largeur_), 1); }

void cFicSeqW::ecrit(std::string_view ligne) {
  const std::string octets = text::toCp1252(ligne) + std::string(kCrLf);
  if (std::fwrite(octets.data(), 1, octets.size(), fic_) != octets.size()) {
    erreurEcriture(errno);
  }
}

void cFicSeqW::ferme() {
  std::fclose(fic_);
  fic_ = nullptr;
}

void cFicSeqW::erreurEcriture(int numeroSysteme) const {
  raiseError(errnum::kErreurES,
             "Écriture impossible dans " + chemin_ + " : " + std::strerror(numeroSysteme));
}

}  // namespace regen
