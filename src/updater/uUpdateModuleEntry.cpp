// The update module's entry: the updater's calls behind the table that the
// loader (uUpdateModule) finds, with every failure turned into an answer, so
// that no exception crosses the module's edge.
#include <new>

#include "uAppConst.h"
#include "uAppUpdater.h"
#include "uErrors.h"

namespace {

template <typename F>
TUpdateAnswer Answer(F AWork) {
  try {
    return {AWork() ? uo_Yes : uo_No, {}};
  } catch (const EAbort&) {
    return {uo_Aborted, {}};
  } catch (const std::bad_alloc&) {
    return {uo_NoMemory, {}};
  } catch (const EAssertionFailed& e) {
    return {uo_Assertion, e.what()};
  } catch (const std::exception& e) {
    return {uo_Failed, e.what()};
  }
}

void SetTextLookup(std::string (*ALookup)(int AId)) {
  // The texts by number, as a language gives them, from the program's lookup by id.
  SetResStringProvider([ALookup](int ANumber, std::string& VText) {
    for (const TResStringEntry& e : ResStringTable())
      if (e.m_nNumber == ANumber) {
        VText = ALookup(e.m_nId);
        return true;
      }
    return false;
  });
}

const TUpdateModuleTable g_oTable = {
    UPDATE_MODULE_ABI,
    &SetTextLookup,
    [](TAppUpdateInfo& VInfo, const TUpdateSettings& ASettings, const TDownloadProgress& AProgress) {
      return Answer([&] { return CheckUpdate(VInfo, ASettings, AProgress); });
    },
    [](const std::string& AUrl, uint32_t AVersion, const TUpdateSettings& ASettings,
       const TDownloadProgress& AProgress) {
      return Answer([&] { return InstallUpdate(AUrl, AVersion, ASettings, AProgress); });
    },
    [](const std::string& AUrl, const TUpdateSettings& ASettings) {
      return Answer([&] {
        OpenUpdatePage(AUrl, ASettings);
        return true;
      });
    },
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TUpdateModuleTable* PelloxUpdateModule() { return &g_oTable; }
