#pragma once
// Sound cues: a short wave file for an event (an error, a question, a finished fit, start and
// exit ...).  Each kind has a base file in the program's "sounds" folder (program_paths.h) and
// numbered variants beside it (error.wav, error2.wav, error3.wav ...); a player picks one variant
// at random, avoiding the one it played last when it can.  Everything is silent while the "Sound"
// option (bSoundOn) is off, before CountSoundFiles has run, and for files that are missing.
//
// Playback goes through platform::sounds(): asynchronous except for the farewell sound, which
// must finish before the program ends.
//
// Thread: any (a lock guards the counts and the generator); the main window calls them on the GUI
// thread.

#include <cstdint>
#include <string>

// The "Sound" option (preference entry 6); off at start.
extern std::uint8_t bSoundOn;
// Probability with which PlayInfoSoundByChance plays (0.2); no command changes it.
extern float xInfoSoundChance;

enum class SoundKind { Error, Beer, Info, Question, FitDone, Hello, Bye, Ok };

// Variant n of a base path: the base itself for n = 1, for n >= 2 the number inserted before the
// extension ("sounds/error.wav", 2 -> "sounds/error2.wav").  An empty base gives "".
std::string MakeSoundFileName(const std::string& basePath, int n);

// Counts the consecutive variants 1, 2, 3 ... of every kind that exist; a gap ends the count (a
// kind without its base file counts 0).  Called once by the main window's set-up; the players are
// silent before it.
void CountSoundFiles();
// The count of a kind found by CountSoundFiles.
int SoundVariantCount(SoundKind kind);
// Forgets the counts (the players fall silent until the next CountSoundFiles).
void ResetSoundCues();

void PlayErrorSound();
void PlayInfoSound();
void PlayQuestionSound();
void PlayFitDoneSound();
void PlayHelloSound();
void PlayByeSound();  // returns when the sound has ended
void PlayOkSound();
void PlayBeerSound();
// Plays the info sound with probability xInfoSoundChance.
void PlayInfoSoundByChance();
// A sound hook that does nothing; some routines call it after their message boxes.
void PlaySoundStub();

// Plays a wave file when bSoundOn is set: asynchronously, or returning when it has ended.
void PlaySoundFileAsync(const std::string& path);
void PlaySoundFileSync(const std::string& path);
