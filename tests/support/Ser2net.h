#pragma once
// ser2net on free loopback ports in front of serial devices (the virtual
// readers' ptys): for each device an rfc2217:// and a socket:// port, set up
// as the guide advises (no Nagle delay, no character delay).

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Loopback.h"
#include "TestSupport.h"

class TSer2net {
public:
  // Raises std::runtime_error when ser2net does not listen on its ports.
  TSer2net(const std::vector<std::string>& ADevices, const std::string& AFolder) {
    // A port taken by someone else between the choice and ser2net's bind: new ports.
    for (int attempt = 0; attempt < 3; ++attempt) {
      m_aPorts.clear();
      std::vector<std::string> args = {"-n", "-u", "-P", AFolder + "/ser2net.pid"};
      for (size_t i = 0; i < ADevices.size(); ++i)
        for (const char* accepter : {"telnet(rfc2217),tcp(nodelay)", "tcp(nodelay)"}) {
          m_aPorts.push_back(FreeLoopbackPort());
          args.push_back("-Y");
          args.push_back("connection: &c" + std::to_string(m_aPorts.size()) + "#  accepter: " + accepter +
                         ",127.0.0.1," + std::to_string(m_aPorts.back()) + "#  connector: serialdev," + ADevices[i] +
                         ",9600n81,local#  options:#    kickolduser: true#    chardelay: false");
        }
      m_pProgram = std::make_unique<TProgram>(SER2NET_PROGRAM, args, ChildEnvironment({}), AFolder + "/ser2net.log");
      if (WaitUntil([&] {
            for (int port : m_aPorts)
              if (!Listening(port)) return false;
            return true;
          }))
        return;
      m_pProgram->Kill();
    }
    throw std::runtime_error("ser2net does not listen: " + ReadFile(AFolder + "/ser2net.log"));
  }

  std::string Rfc2217(size_t AIndex) const { return "rfc2217://127.0.0.1:" + std::to_string(m_aPorts.at(2 * AIndex)); }
  std::string Socket(size_t AIndex) const {
    return "socket://127.0.0.1:" + std::to_string(m_aPorts.at(2 * AIndex + 1));
  }

private:
  std::vector<int> m_aPorts;
  std::unique_ptr<TProgram> m_pProgram;
};
