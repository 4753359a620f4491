// The progress window of a long step. The controller cPtr counts, tells
// whether the user asked to stop and keeps its window frmPtr up to date; the
// window is a status line on standard error (platform/ligne_etat.h), drawn
// only on a terminal with silent bit 4 clear, and redrawn from a 500 ms timer
// that the counting calls check: never once per row, and no thread. While it
// counts, the interrupt key is its "A&bandon" button: the first SIGINT or
// SIGTERM asks to stop after the row in progress, a second one ends the
// program at once. Owned by the driver; one window per table of a run.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace regen {

class frmPtr;

// What the controls of the window hold; the window draws them as they stand.
struct ControlesPtr {
  std::string caption;             // the title
  float pnlPtr = 0;                // the bar, in percent
  std::string lblRatio;            // "valeur / maxi"
  std::string lblDr = "00:00:00";  // the elapsed time
  std::string lblDebit;            // rows per second
  std::string lblReste;            // the time remaining
  std::string lblEtat;             // stands in for the hint once the button is gone
  bool lblDrVisible = true;
  bool btnAbandonVisible = true;
  bool btnOKVisible = true;
};

class cPtr {
 public:
  cPtr() = default;
  ~cPtr();
  cPtr(const cPtr&) = delete;
  cPtr& operator=(const cPtr&) = delete;

  // Whether the user asked to stop. An interrupt received while the window
  // counts is a press of the button.
  bool Abandon();
  // True hides the button. False clears the request and makes the next
  // interrupt a first one again.
  void Abandon(bool valeur);
  // A divisor of at least 1 divides both numbers of the counter label.
  void divValeur(std::int32_t diviseur);
  // Starts counting up to `maximum`: the timer runs and, when the button is
  // shown, the interrupt key is taken until ptrAttend or done.
  void Debute(std::int32_t maximum, std::string_view titre, bool montreDuree, bool montreAbandon);
  // The window has no title label: always an empty text, and nothing changes.
  std::string lblGetSet(std::string_view texte);
  // Binds the controller to the window: no abandon, counting time from now.
  void Init(frmPtr& fenetre);
  // Stops the timer, gives the interrupt key back and lets go of the window.
  void done();
  void ptrSetMax(std::int32_t maximum, bool ajoute);
  // A new value lets the window's waiting events through: an interrupt, and
  // the timer when it is due. The same value does nothing.
  void ptrSet(std::int32_t valeur);
  void ptrInc(std::int32_t pas);
  // End of counting: the timer stops, the interrupt key is given back, the
  // maximum becomes the value reached and the final state is shown.
  void ptrAttend();
  // The timer's event: the elapsed time, then the whole display.
  void tmr_ThatTime();

  std::int32_t valeur() const { return valeur_; }
  std::int32_t maxi() const { return maxi_; }
  double pas() const { return pas_; }

 private:
  using Instant = std::chrono::steady_clock::time_point;

  ControlesPtr& controles();
  void evenements();
  void rafraichit();
  void repeint();
  void rendInterruptions();

  std::int32_t valeur_ = 0;
  Instant debut_{};
  std::int32_t diviseur_ = 1;
  std::int32_t maxi_ = 0;
  double pas_ = 0;
  bool abandon_ = false;
  frmPtr* frm_ = nullptr;
  ControlesPtr sansFenetre_;  // the controls written while no window is bound
  std::chrono::milliseconds intervalle_{0};
  Instant prochainTic_{};
  bool interruptions_ = false;  // this window holds the interrupt key
};

class frmPtr {
 public:
  // Drawn only when standard error is a terminal and silent bit 4 is clear.
  frmPtr();
  // Unloading stops the controller and erases the line.
  ~frmPtr();
  frmPtr(const frmPtr&) = delete;
  frmPtr& operator=(const frmPtr&) = delete;

  // The controller, created and bound to this window when first read.
  cPtr& PTR();
  // With attendre, the final state stays on screen (ptrAttend) and the
  // program goes on; a batch run waits for no one. Without, the controller
  // is released and the line erased.
  void ptrFin(bool attendre);

  ControlesPtr& controles() { return controles_; }
  const ControlesPtr& controles() const { return controles_; }
  // Draws the controls as they stand.
  void dessine();

 private:
  void efface();

  // A plain line off a terminal, when due.
  void ecritLigne();

  ControlesPtr controles_;
  std::unique_ptr<cPtr> ptr_;
  bool dessinee_;
  bool enLignes_;  // standard error is a log: plain lines instead of the status line
  std::chrono::steady_clock::time_point prochaineLigne_{};
  bool surEcran_ = false;
};

// Opens a new window counting up to `maximum` and shows it at once. A second
// window opened while one is shown is a new one, drawn on the same line.
std::unique_ptr<frmPtr> ptrOuvre(std::int32_t maximum, std::string_view titre, bool montreDuree,
                                 bool montreAbandon);

// While alive, the interrupt key is taken for a whole long step, also between
// its windows: an interrupt received where no window counts is kept for the
// next check (interruptionRecue, or the next window's first row) instead of
// ending the program with its journal unfinished; a second one still ends it
// at once. Held by the driver around the tables of a run.
class GardeInterruptions {
 public:
  GardeInterruptions();
  ~GardeInterruptions();
  GardeInterruptions(const GardeInterruptions&) = delete;
  GardeInterruptions& operator=(const GardeInterruptions&) = delete;
};

// A step waits for another program (a lock held on `quoi`) since `duree`:
// the status line says so at once, and a log line every 10 seconds; the
// saying stops by itself once the waiting is no longer told.
void signaleAttente(std::string_view quoi, std::chrono::steady_clock::duration duree);

// With `discrete`, no progress is written where standard error is not a
// terminal (the -q option); otherwise a plain line every 10 seconds at most
// tells a log how far the step has gone.
void progressionDiscrete(bool discrete);
bool progressionDiscrete();

// An interrupt was received while the key is taken and nobody cleared it.
bool interruptionRecue();

// The clock of the progress windows: steady, so that midnight or a change of
// the system's time never shows a wrong elapsed time.
using HorlogePtr = std::function<std::chrono::steady_clock::time_point()>;

// While alive, the progress windows read `horloge`; the destructor brings back
// the clock in place before.
class ProgressClockOverride {
 public:
  explicit ProgressClockOverride(HorlogePtr horloge);
  ~ProgressClockOverride();
  ProgressClockOverride(const ProgressClockOverride&) = delete;
  ProgressClockOverride& operator=(const ProgressClockOverride&) = delete;

 private:
  HorlogePtr previous_;
};

}  // namespace regen
