/*
 * Drives the progress display of long steps. ptrOuvre creates a frmPtr whose cPtr counts; each new
 * value lets cPtr check for an interrupt and, when its 500 ms tick is due, rebuild the
 * ControlesPtr texts. The window draws those texts on the status line or, off a terminal, writes
 * them as a log line every 10 seconds. All windows share the process-wide state in etat(): the
 * clock override, the discrete flag, the window last drawn and the wait last told. The interrupt
 * key is held by a count, and the handler only sets a flag until a second signal comes.
 */
#include "support/progression.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>

#include "platform/ligne_etat.h"
#include "platform/texte.h"
#include "support/program.h"
#include "support/reglages.h"

namespace regen {

namespace {

using std::chrono::steady_clock;

constexpr std::chrono::milliseconds kIntervalleTimer{500};
// Bit of reglages().modeSilence that turns off both the status line and the plain log lines.
constexpr std::int32_t kSilenceFenetres = 4;
constexpr std::string_view kIndiceAbandon = "Ctrl-C : abandon";
constexpr std::string_view kAbandonDemande = "abandon demandé";
constexpr std::array<int, 2> kSignauxAbandon = {SIGINT, SIGTERM};

constexpr std::chrono::seconds kIntervalleLignes{10};

// A wait told longer ago than this is over.
constexpr std::chrono::milliseconds kAttenteRecente{300};

// Process-wide state shared by every window, reached through etat() so it is built on first use.
struct EtatProgression {
  HorlogePtr horloge;  // empty: the steady clock
  bool discrete = false;
  frmPtr* fenetre = nullptr;  // the window on the line, if any
  std::string attente;        // what the step waits for, as last told
  steady_clock::time_point attenteDite{};
  steady_clock::time_point prochaineLigneAttente{};
  int gardes = 0;  // windows holding the interrupt key
  // The handlers in place before the first hold, one per entry of kSignauxAbandon, put back when
  // the last hold ends.
  std::array<struct sigaction, kSignauxAbandon.size()> avant{};
};

EtatProgression& etat() {
  static EtatProgression e;
  return e;
}

// Interrupts received since the key was taken (0 or 1): kept apart from the
// rest of the state since the signal handler writes it.
constinit volatile std::sig_atomic_t interruptions = 0;

// The first signal only sets the flag for the counting calls to read; a second one before the flag
// is cleared calls leaveStatusOnSignal, restores the default action and raises the signal again.
void surInterruption(int signal) {
  if (interruptions == 0) {
    interruptions = 1;
  } else {
    terminal::leaveStatusOnSignal();
    struct sigaction defaut {};
    defaut.sa_handler = SIG_DFL;
    sigemptyset(&defaut.sa_mask);
    sigaction(signal, &defaut, nullptr);
    // Delivered once the handler returns: the program ends as the signal says.
    std::raise(signal);
  }
}

void prendInterruptions() {
  EtatProgression& e = etat();
  // Holds are counted: only the first installs the handler, so a window's hold nested inside a
  // GardeInterruptions changes nothing.
  if (e.gardes++ == 0) {
    // Without this, a flag left from an earlier hold would count as a first interrupt.
    interruptions = 0;
    struct sigaction action {};
    action.sa_handler = surInterruption;
    sigemptyset(&action.sa_mask);
    // The row in progress finishes: an interrupted read goes on.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignauxAbandon.size(); ++i) {
      sigaction(kSignauxAbandon[i], nullptr, &e.avant[i]);
      // A signal ignored at start (a job in the background) stays ignored.
      if (e.avant[i].sa_handler != SIG_IGN) sigaction(kSignauxAbandon[i], &action, nullptr);
    }
  }
}

void rendInterruptionsDuProcessus() {
  EtatProgression& e = etat();
  if (--e.gardes == 0) {
    for (std::size_t i = 0; i < kSignauxAbandon.size(); ++i) {
      sigaction(kSignauxAbandon[i], &e.avant[i], nullptr);
    }
  }
}

steady_clock::time_point maintenant() {
  const HorlogePtr& horloge = etat().horloge;
  return horloge ? horloge() : steady_clock::now();
}

std::int32_t borne32(std::int64_t n) {
  // Clamps before narrowing: 2147483647 + 1, formed in 64 bits, stays 2147483647 instead of
  // wrapping.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Whole seconds as hh:mm:ss; the hours go beyond 23 rather than wrap.
std::string duree(std::int64_t secondes) {
  // A negative count shows as 00:00:00; 3725 gives "01:02:05" and 90000 gives "25:00:00".
  const std::int64_t s = std::max<std::int64_t>(secondes, 0);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return buf;
}

// Rounded to the nearest integer, halves to the even one.
std::string quotient(std::int32_t n, std::int32_t diviseur) {
  // The only caller passes a divisor of at least 2: 25 / 10 gives "2" and 35 / 10 gives "4".
  return std::to_string(static_cast<long long>(
      std::nearbyint(static_cast<double>(n) / static_cast<double>(diviseur))));
}

// Shown to a person: the system's decimal separator, one decimal below 100.
std::string debit(double parSeconde) {
  char buf[32];
  // From 100 up the decimal is dropped: 12.34 gives "12.3" and 150.6 gives "151". The dot is then
  // replaced by the separator, so a comma gives "12,3/s".
  std::snprintf(buf, sizeof buf, parSeconde >= 100 ? "%.0f" : "%.1f", parSeconde);
  const std::string& sep = reglages().sepDecimal;
  return text::replaceAll(buf, ".", sep.empty() ? "." : sep) + "/s";
}

}  // namespace

GardeInterruptions::GardeInterruptions() { prendInterruptions(); }

GardeInterruptions::~GardeInterruptions() { rendInterruptionsDuProcessus(); }

bool interruptionRecue() { return etat().gardes > 0 && interruptions != 0; }

cPtr::~cPtr() { done(); }

bool cPtr::Abandon() {
  // Only the controller that holds the key turns an interrupt into a request, and only once, so
  // Abandon(true) does not repaint again.
  if (interruptions_ && interruptions != 0 && !abandon_) Abandon(true);
  return abandon_;
}

void cPtr::Abandon(bool valeur) {
  const bool change = valeur != abandon_;
  abandon_ = valeur;
  if (valeur) {
    controles().btnAbandonVisible = false;
    controles().lblEtat = kAbandonDemande;
    if (change) repeint();
  } else if (interruptions_) {
    // Clearing the shared flag makes the next interrupt a first one again, not one that ends the
    // program.
    interruptions = 0;
  }
}

void cPtr::divValeur(std::int32_t diviseur) {
  if (diviseur >= 1) diviseur_ = diviseur;
}

void cPtr::Debute(std::int32_t maximum, std::string_view titre, bool montreDuree,
                  bool montreAbandon) {
  ptrSetMax(maximum, false);
  ControlesPtr& c = controles();
  c.lblDrVisible = montreDuree;
  c.btnAbandonVisible = montreAbandon;
  c.btnOKVisible = false;
  if (!titre.empty()) c.caption = titre;
  debut_ = maintenant();
  intervalle_ = kIntervalleTimer;
  prochainTic_ = debut_ + intervalle_;
  // Taking the key at most once per controller keeps the count matched by the single release in
  // rendInterruptions.
  if (montreAbandon && !interruptions_) {
    prendInterruptions();
    interruptions_ = true;
  }
}

std::string cPtr::lblGetSet(std::string_view) { return ""; }

void cPtr::Init(frmPtr& fenetre) {
  frm_ = &fenetre;
  abandon_ = false;
  debut_ = maintenant();
}

void cPtr::done() {
  intervalle_ = std::chrono::milliseconds{0};
  rendInterruptions();
  frm_ = nullptr;
}

void cPtr::ptrSetMax(std::int32_t maximum, bool ajoute) {
  // With ajoute the sum is formed in 64 bits, then clamped. The step is the percent per unit: a
  // maximum of 400 gives 0.25, and zero or below gives 1.
  maxi_ = borne32(ajoute ? static_cast<std::int64_t>(maxi_) + maximum : maximum);
  pas_ = maxi_ > 0 ? 100.0 / maxi_ : 1;
}

void cPtr::ptrSet(std::int32_t valeur) {
  if (valeur != valeur_) {
    valeur_ = valeur;
    evenements();
  }
}

void cPtr::ptrInc(std::int32_t pas) { ptrSet(borne32(static_cast<std::int64_t>(valeur_) + pas)); }

void cPtr::ptrAttend() {
  // The timer stops first, so later calls no longer redraw or compute a remaining time.
  intervalle_ = std::chrono::milliseconds{0};
  rendInterruptions();
  // Through ptrSetMax, so that the bar shows the end that the counter shows.
  ptrSetMax(valeur_, false);
  controles().btnAbandonVisible = false;
  controles().btnOKVisible = true;
  tmr_ThatTime();
}

void cPtr::tmr_ThatTime() {
  controles().lblDr =
      duree(std::chrono::duration_cast<std::chrono::seconds>(maintenant() - debut_).count());
  rafraichit();
}

ControlesPtr& cPtr::controles() { return frm_ != nullptr ? frm_->controles() : sansFenetre_; }

void cPtr::evenements() {
  // Runs on every new value, even with the timer stopped, so an interrupt becomes a request at the
  // next row.
  Abandon();
  if (intervalle_.count() > 0) {
    const Instant t = maintenant();
    if (t >= prochainTic_) {
      // The next tick counts from now, not from the missed one, so a long pause never brings a
      // burst of redraws.
      prochainTic_ = t + intervalle_;
      tmr_ThatTime();
    }
  }
}

void cPtr::rafraichit() {
  ControlesPtr& c = controles();
  double pourcent = 0;
  // A value above the maximum fills the bar: valeur 50 with maxi 200 (step 0.5) gives 25 percent,
  // and valeur 250 gives 100.
  if (pas_ != 0) pourcent = valeur_ <= maxi_ ? valeur_ * pas_ : 100;
  // A value below zero leaves the bar empty.
  c.pnlPtr = static_cast<float>(std::clamp(pourcent, 0.0, 100.0));
  // With a divisor of 1000, 12500 and 40000 show as "12 / 40", since 12.5 rounds to the even 12.
  c.lblRatio = diviseur_ < 2 ? std::to_string(valeur_) + " / " + std::to_string(maxi_)
                             : quotient(valeur_, diviseur_) + " / " + quotient(maxi_, diviseur_);

  const double secondes = std::chrono::duration<double>(maintenant() - debut_).count();
  // The rate waits for one second and a positive value: 300 rows after 60 seconds make 5 per
  // second.
  const bool mesurable = secondes >= 1 && valeur_ > 0;
  const double parSeconde = mesurable ? valeur_ / secondes : 0;
  c.lblDebit = mesurable ? debit(parSeconde / diviseur_) : "";
  // Shown only while the timer runs and rows remain: maxi 1200 at that rate leaves 900 / 5 = 180
  // seconds, shown as "reste 00:03:00".
  const bool resteConnu = mesurable && intervalle_.count() > 0 && maxi_ > valeur_;
  c.lblReste =
      resteConnu
          ? "reste " + duree(std::llround((maxi_ - static_cast<double>(valeur_)) / parSeconde))
          : "";
  repeint();
}

void cPtr::repeint() {
  if (frm_ != nullptr) frm_->dessine();
}

void cPtr::rendInterruptions() {
  if (interruptions_) {
    interruptions_ = false;
    rendInterruptionsDuProcessus();
  }
}

// The two modes exclude each other: the status line on a terminal, plain lines elsewhere unless
// discrete. The silent bit turns both off.
frmPtr::frmPtr()
    : dessinee_(terminal::statusLineAvailable() &&
                (reglages().modeSilence & kSilenceFenetres) == 0),
      enLignes_(!terminal::statusLineAvailable() && !etat().discrete &&
                (reglages().modeSilence & kSilenceFenetres) == 0) {}

frmPtr::~frmPtr() {
  if (ptr_) ptr_->done();
  efface();
  // Clears the shared pointer so signaleAttente never draws through a destroyed window.
  if (etat().fenetre == this) etat().fenetre = nullptr;
}

cPtr& frmPtr::PTR() {
  if (!ptr_) {
    ptr_ = std::make_unique<cPtr>();
    ptr_->Init(*this);
  }
  return *ptr_;
}

void frmPtr::ptrFin(bool attendre) {
  if (attendre) {
    PTR().ptrAttend();
    // keepStatus leaves the last state on screen, and clearing surEcran_ stops a later efface from
    // erasing it.
    if (surEcran_) terminal::keepStatus();
    surEcran_ = false;
  } else {
    if (ptr_) ptr_->done();
    ptr_.reset();
    efface();
  }
}

void frmPtr::dessine() {
  if (enLignes_) ecritLigne();
  if (dessinee_) {
    const ControlesPtr& c = controles_;
    terminal::StatusContent contenu;
    contenu.title = c.caption;
    contenu.percent = c.pnlPtr;
    contenu.counter = c.lblRatio;
    contenu.elapsed = c.lblDrVisible ? c.lblDr : "";
    contenu.rate = c.lblDebit;
    contenu.remaining = c.lblReste;
    contenu.hint = c.btnAbandonVisible ? std::string(kIndiceAbandon) : c.lblEtat;
    // In the title, whose end a narrow terminal keeps: the base and how long.
    const EtatProgression& e = etat();
    // A wait told more than 300 ms ago is left out, so its text goes away at the next draw without
    // being cleared.
    if (!e.attente.empty() && maintenant() - e.attenteDite < kAttenteRecente) {
      contenu.title += " : " + e.attente;
    }
    terminal::drawStatus(contenu);
    surEcran_ = true;
    etat().fenetre = this;
  }
}

void frmPtr::ecritLigne() {
  const auto t = maintenant();
  // The first call only schedules, so the first log line comes 10 seconds in and a short step
  // writes none.
  if (prochaineLigne_ == steady_clock::time_point{}) {
    prochaineLigne_ = t + kIntervalleLignes;
  } else if (t >= prochaineLigne_) {
    prochaineLigne_ = t + kIntervalleLignes;
    const ControlesPtr& c = controles_;
    std::string ligne = c.caption + " : " + c.lblRatio;
    if (!c.lblDebit.empty()) ligne += ", " + c.lblDebit;
    if (!c.lblReste.empty()) ligne += ", " + c.lblReste;
    terminal::writeLogLine(programName() + ": " + ligne);
  }
}

void frmPtr::efface() {
  if (surEcran_) terminal::clearStatus();
  surEcran_ = false;
}

std::unique_ptr<frmPtr> ptrOuvre(std::int32_t maximum, std::string_view titre, bool montreDuree,
                                 bool montreAbandon) {
  auto fenetre = std::make_unique<frmPtr>();
  cPtr& ptr = fenetre->PTR();
  ptr.Debute(maximum, titre, montreDuree, montreAbandon);
  // Shown at once, as at the timer's first event.
  ptr.tmr_ThatTime();
  return fenetre;
}

void signaleAttente(std::string_view quoi, steady_clock::duration depuis) {
  EtatProgression& e = etat();
  const auto t = maintenant();
  e.attente = "attend " + std::string(quoi) + " depuis " +
              duree(std::chrono::duration_cast<std::chrono::seconds>(depuis).count());
  e.attenteDite = t;
  const bool discret = e.discrete || (reglages().modeSilence & kSilenceFenetres) != 0;
  if (e.fenetre != nullptr && terminal::statusLineAvailable() && !discret) {
    e.fenetre->dessine();
  } else if (!discret && t >= e.prochaineLigneAttente) {
    // No line to redraw (the volume opening): a plain line now and then.
    e.prochaineLigneAttente = t + kIntervalleLignes;
    terminal::writeLogLine(programName() + ": " + e.attente);
  }
}

void progressionDiscrete(bool discrete) { etat().discrete = discrete; }

bool progressionDiscrete() { return etat().discrete; }

ProgressClockOverride::ProgressClockOverride(HorlogePtr horloge)
    : previous_(std::move(etat().horloge)) {
  etat().horloge = std::move(horloge);
}

ProgressClockOverride::~ProgressClockOverride() { etat().horloge = std::move(previous_); }

}  // namespace regen
