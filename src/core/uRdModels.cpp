#include "uRdModels.h"

#include "uMemXml.h"
#include "uRdIntf.h"

namespace {

template <typename TIntf>
std::unique_ptr<TADBaseIntf> NewRdIntf() {
  return std::make_unique<TIntf>();
}

// The information codes are the readers'; a key, once used in documents,
// stays. The first Lanyx-K1 firmware answers with a word of 0.
constexpr TRdModelRow kModels[] = {
    {rd_LanyxK1, "lanyxk1", "Lanyx-K1", 0, WM_ALL, NewRdIntf<TLanyxK1Intf>},
    {rd_Parvel2K, "pv2k", "Parvel 2K", 1, WM_ALL, NewRdIntf<TParvel2KIntf>},
    {rd_Parvel3K, "pv3k", "Parvel 3K", 2, WM_ALL, NewRdIntf<TParvel3KIntf>},
};

// What a reader whose code names no model is taken for.
constexpr TRdModel kUnknownInfoModel = rd_LanyxK1;

const TRdModelRow* FindRow(TRdModel AModel) {
  for (const TRdModelRow& row : kModels)
    if (row.m_nModel == AModel) return &row;
  return nullptr;
}

}  // namespace

std::span<const TRdModelRow> RdModelTable() { return kModels; }

bool IsRdModel(TRdModel AModel) { return FindRow(AModel) != nullptr; }

const char* RdModelName(TRdModel AModel) {
  const TRdModelRow* row = FindRow(AModel);
  return row ? row->m_sName : "";
}

const char* RdModelKey(TRdModel AModel) {
  const TRdModelRow* row = FindRow(AModel);
  return row ? row->m_sKey : "";
}

TRdModel RdModelFromKey(const std::string& AKey) {
  for (const TRdModelRow& row : kModels)
    if (SameXmlName(AKey, row.m_sKey)) return row.m_nModel;
  return rd_Undef;
}

TRdModel RdModelFromInfoCode(uint8_t ACode) {
  for (const TRdModelRow& row : kModels)
    if (row.m_nInfoCode == ACode) return row.m_nModel;
  return kUnknownInfoModel;
}

bool RdModelOffersWorkMode(TRdModel AModel, int ACode) {
  const TRdModelRow* row = FindRow(AModel);
  return row && ACode >= 0 && ACode < 64 && (row->m_nWorkModes >> ACode & 1) != 0;
}

std::unique_ptr<TADBaseIntf> CreateRdIntf(TRdModel AModel) {
  const TRdModelRow* row = FindRow(AModel);
  return row ? row->m_pNewRdIntf() : nullptr;
}
