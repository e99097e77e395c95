#pragma once
// Virtual readers on pseudo-terminals, each linked into one private folder;
// the readers stop before the folder goes. The tests of the link, the window,
// pellox-cli and the benchmarks start their readers here.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ReaderSim.h"
#include "TestSupport.h"

class TVirtualReaders {
public:
  explicit TVirtualReaders(const std::string& APrefix = "pellox-rd-", const std::string& ABase = TempBase())
      : m_oDir(APrefix, ABase) {}
  ~TVirtualReaders() { Stop(); }
  TVirtualReaders(const TVirtualReaders&) = delete;
  TVirtualReaders& operator=(const TVirtualReaders&) = delete;

  // A reader linked as AName in the folder, or at its own link when the
  // options name one.
  readersim::TReaderSim& Start(readersim::TReaderSimOptions AOptions, const std::string& AName) {
    if (AOptions.m_sLink.empty()) AOptions.m_sLink = File(AName);
    m_aSims.push_back(std::make_unique<readersim::TReaderSim>(std::move(AOptions)));
    m_aSims.back()->Start();
    return *m_aSims.back();
  }
  readersim::TReaderSim& At(size_t AIndex) { return *m_aSims.at(AIndex); }
  const readersim::TReaderSim& At(size_t AIndex) const { return *m_aSims.at(AIndex); }
  size_t Count() const { return m_aSims.size(); }
  void Stop() { m_aSims.clear(); }

  // Their ports as PELLOX_EXTRA_PORTS lists them.
  std::string PortList() const {
    std::string ports;
    for (const auto& sim : m_aSims) ports += (ports.empty() ? "" : ":") + sim->Path();
    return ports;
  }
  // Shows the readers to the port library's list, in place of what it held.
  void Publish() const { setenv("PELLOX_EXTRA_PORTS", PortList().c_str(), 1); }

  const std::string& Path() const { return m_oDir.Path(); }
  std::string File(const std::string& AName) const { return m_oDir.File(AName); }

private:
  TTempDir m_oDir;  // declared first: goes after the readers
  std::vector<std::unique_ptr<readersim::TReaderSim>> m_aSims;
};
