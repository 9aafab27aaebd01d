#pragma once
// Paths of the program's own files: the option files, the tables, the sounds and the work files of
// the temp folder.  They are built once at start-up from the program folder (the application
// object does it, before the main window exists) and only read afterwards, so the engines below
// the window find their tables and work files here without asking the window.
//
// Every folder path ends with '/'.  Before start-up has built them the strings are empty.
//
// Thread: written on the GUI thread at start-up; read from any thread afterwards.

#include <string>

// The program folder (ends with '/') and its "temp" sub-folder (ends with '/').
extern std::string szProgramFolder;
extern std::string szTempFolder;

// Option files: the preferences, the numerical options of the Lamm solutions, the Fenk parameters,
// and the last-folder file.
extern std::string szParamPrefsFile;  // "ravlenparams.ini"
extern std::string szLammPrefsFile;   // "ravlenlammparams.ini"
extern std::string szFenkParamsFile;  // "ravlensimappeqparams.ini"
extern std::string szFolderFile;      // "ravlen.ini"

// The sibling global-analysis program.
extern std::string szDravnikExe;  // "dravnik.exe"; whether it exists is not checked

// Tables in the program folder.
extern std::string szMofsFile;               // "mofs.dat"
extern std::string szViscosityFile;          // "viscosity.dat"
extern std::string szDensityFile;            // "density.dat"
extern std::string szSnonidFile;             // "snonid.dat"
extern std::string szDnonidFile;             // "dnonid.dat"
extern std::string szIntegrationRangeFile;   // "integratrangefile.txt"
extern std::string szIntegrationRangeFile2;  // the same file, kept as a second copy

// Work files in the temp folder.
extern std::string szDistribDatFile;      // "distrib.dat"
extern std::string szBoundaryFractsFile;  // "ppBoundaryFracts.dat"
extern std::string szNonIdCtotTableFile;  // "ppNonIdCtotTable.dat"

// The wave files of the sound cues (sub-folder "sounds"); numbered variants sit beside them.
extern std::string szErrorSoundFile;     // "sounds/error.wav"
extern std::string szInfoSoundFile;      // "sounds/info.wav"
extern std::string szQuestionSoundFile;  // "sounds/question.wav"
extern std::string szFitDoneSoundFile;   // "sounds/fitdone.wav"
extern std::string szHelloSoundFile;     // "sounds/hi.wav"
extern std::string szByeSoundFile;       // "sounds/bye.wav"
extern std::string szOkSoundFile;        // "sounds/ok.wav"
extern std::string szBeerSoundFile;      // "sounds/beer.wav"

// Makes a path in the program's own form: '\' separators become '/'.
std::string ToProgramPath(std::string path);
