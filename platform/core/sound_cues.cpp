/*
 * Turns a sound event into a wave file name and hands it to the platform's player. CountSoundFiles
 * first probes the disk for each kind's variants; after that a cue draws one under the lock,
 * remembers it as the kind's last, and plays the file once the lock is released. The counts, the
 * last variants and the generator are shared by all cues, so they are touched only under gMutex.
 * The on/off switch is checked when a variant is picked and again just before playback.
 */
#include "platform/core/sound_cues.h"

#include <ctime>
#include <mutex>
#include <random>

#include "platform/core/file_reading.h"
#include "platform/core/program_paths.h"
#include "platform/core/services.h"

std::uint8_t bSoundOn = 0;
float xInfoSoundChance = 0.2f;

namespace {

constexpr int kKinds = 8;

struct Category {
  int count = 0;
  // 0-based; -1 equals no drawn index, so the first pick is never redrawn.
  int last = -1;
};

std::mutex gMutex;
bool gCounted = false;  // the players stay silent until the variants have been counted
Category gCategories[kKinds];
std::minstd_rand gRandom;

int Index(SoundKind kind) { return static_cast<int>(kind); }

const std::string& BasePath(SoundKind kind) {
  switch (kind) {
    case SoundKind::Error:
      return szErrorSoundFile;
    case SoundKind::Beer:
      return szBeerSoundFile;
    case SoundKind::Info:
      return szInfoSoundFile;
    case SoundKind::Question:
      return szQuestionSoundFile;
    case SoundKind::FitDone:
      return szFitDoneSoundFile;
    case SoundKind::Hello:
      return szHelloSoundFile;
    case SoundKind::Bye:
      return szByeSoundFile;
    case SoundKind::Ok:
      return szOkSoundFile;
  }
  return szErrorSoundFile;
}

bool CanOpen(const std::string& path) { return platform::RegularFileOpens(path); }

void Reseed() { gRandom.seed(static_cast<unsigned>(std::time(nullptr))); }

// A count of 0 gives 0 without a division by zero; PickVariant then names the base file.
int Draw(int count) { return count > 0 ? static_cast<int>(gRandom() % static_cast<unsigned>(count)) : 0; }

// Picks the variant to play (0-based) and returns its file name, or "" when nothing plays.
std::string PickVariant(SoundKind kind, bool hello) {
  std::lock_guard lock(gMutex);
  if (!bSoundOn || !gCounted) return {};
  Reseed();
  Category& c = gCategories[Index(kind)];
  if (hello) {
    // A few extra draws, so that the greeting does not always follow the same start of the
    // sequence after a reseed.
    for (int i = 1; static_cast<int>(gRandom() % 10) >= i; ++i)
      if (c.count > 0) gRandom();
  }
  int v = Draw(c.count);
  // Redrawn once, not until it differs: a repeat stays possible, and with a single variant it is
  // certain, so a loop here would never end.
  if (v == c.last) v = Draw(c.count);
  c.last = v;
  return MakeSoundFileName(BasePath(kind), v + 1);
}

void Play(SoundKind kind, bool hello = false) {
  const std::string path = PickVariant(kind, hello);
  if (!path.empty()) PlaySoundFileAsync(path);
}

}  // namespace

std::string MakeSoundFileName(const std::string& basePath, int n) {
  if (basePath.empty()) return {};
  if (n <= 1) return basePath;
  const std::size_t slash = basePath.find_last_of('/');
  std::size_t dot = basePath.find_last_of('.');
  // A dot before the last slash belongs to a folder, so the number goes at the end: "a.b/error"
  // with 2 gives "a.b/error2".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = basePath.size();
  return basePath.substr(0, dot) + std::to_string(n) + basePath.substr(dot);
}

void CountSoundFiles() {
  std::lock_guard lock(gMutex);
  Reseed();
  const SoundKind order[kKinds] = {SoundKind::Error,   SoundKind::Beer,  SoundKind::Info, SoundKind::Question,
                                   SoundKind::FitDone, SoundKind::Hello, SoundKind::Bye,  SoundKind::Ok};
  for (SoundKind kind : order) {
    int n = 0;
    while (CanOpen(MakeSoundFileName(BasePath(kind), n + 1))) ++n;
    gCategories[Index(kind)].count = n;
  }
  gCounted = true;
}

int SoundVariantCount(SoundKind kind) {
  std::lock_guard lock(gMutex);
  return gCategories[Index(kind)].count;
}

void ResetSoundCues() {
  std::lock_guard lock(gMutex);
  gCounted = false;
  for (Category& c : gCategories) c = Category{};
}

void PlayErrorSound() { Play(SoundKind::Error); }
void PlayInfoSound() { Play(SoundKind::Info); }
void PlayQuestionSound() { Play(SoundKind::Question); }
void PlayFitDoneSound() { Play(SoundKind::FitDone); }
void PlayHelloSound() { Play(SoundKind::Hello, true); }
void PlayOkSound() { Play(SoundKind::Ok); }
void PlayBeerSound() { Play(SoundKind::Beer); }

void PlayByeSound() {
  // Not through Play, which starts the sound asynchronously.
  const std::string path = PickVariant(SoundKind::Bye, false);
  if (!path.empty()) PlaySoundFileSync(path);
}

void PlayInfoSoundByChance() {
  float p;
  {
    // The lock ends with this block because PlayInfoSound takes the same non-recursive mutex
    // again. The draw is 0.01 to 1.00 in steps of 0.01, so at 0.2 the draws 1 to 20 of 100 play.
    std::lock_guard lock(gMutex);
    p = static_cast<float>(gRandom() % 100 + 1) * 0.01f;
  }
  if (p <= xInfoSoundChance) PlayInfoSound();
}

void PlaySoundStub() {}

void PlaySoundFileAsync(const std::string& path) {
  if (bSoundOn) platform::sounds().playAsync(path);
}

void PlaySoundFileSync(const std::string& path) {
  if (bSoundOn) platform::sounds().playSync(path);
}
