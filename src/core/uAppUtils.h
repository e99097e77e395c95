#pragma once
#include <string>

// The program's application-data folder: the user's configuration folder
// followed by Veltrane/Pellox; with ACreate, created with its missing parents.
std::string GetAppDataDir(bool ACreate);

// True when the help library was loaded at start-up.
bool HtmlHelpAvailable();
