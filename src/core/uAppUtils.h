#pragma once
#include <string>
#include <vector>

// The program's application-data folder: the user's configuration folder
// followed by Veltrane/Pellox; with ACreate, created with its missing parents.
std::string GetAppDataDir(bool ACreate);

// True when the help library was loaded at start-up.
bool HtmlHelpAvailable();

// The help files for the interface language, the one to open first: the
// language file's own guide, named as it is with the extension ".chm"
// (Languages/Pellox-Russian.lng: Pellox-Russian.chm), then the program's
// (Pellox.chm, the executable's name with ".chm"). AProgram is the
// executable's path, ALanguage the loaded language file's path, empty while
// the built-in texts serve. File names only: where they lie is the caller's.
std::vector<std::string> HelpFileNames(const std::string& AProgram, const std::string& ALanguage);
