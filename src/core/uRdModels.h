#pragma once
// The reader models: one table, one row per model, from which the model list
// of the window, the document keys, the display names, the reading of the
// reader information word and the record of each model are all made. A new
// model is a value of TRdModel, a row in uRdModels.cpp and its record class
// (uRdIntf.h).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

enum TRdModel : int { rd_Undef = 0, rd_LanyxK1 = 1, rd_Parvel2K = 2, rd_Parvel3K = 3 };

class TADBaseIntf;

// A set of work modes, bit c for the FMode code c (0-63).
using TWorkModeSet = uint64_t;
inline constexpr TWorkModeSet WM_ALL = ~TWorkModeSet{0};  // every work mode

struct TRdModelRow {
  TRdModel m_nModel;
  const char* m_sKey;         // its element and "model" value in document files
  const char* m_sName;        // the display name: the model list, "Reader found", pellox-cli
  uint8_t m_nInfoCode;        // the top byte of the reader information word
  TWorkModeSet m_nWorkModes;  // the modes it offers
  // Its record, with the defaults of Clear.
  std::unique_ptr<TADBaseIntf> (*m_pNewRdIntf)();
};

// Every model, in the order of the window's model list.
std::span<const TRdModelRow> RdModelTable();

// A model of the table (rd_Undef is none).
bool IsRdModel(TRdModel AModel);
// The display name and the document key; empty for rd_Undef.
const char* RdModelName(TRdModel AModel);
const char* RdModelKey(TRdModel AModel);
// Compared without letter case; no match gives rd_Undef.
TRdModel RdModelFromKey(const std::string& AKey);
// The model that the top byte of a reader information word names; a code
// that names none is a Lanyx-K1's.
TRdModel RdModelFromInfoCode(uint8_t ACode);
// Whether the model offers the work mode of that FMode code.
bool RdModelOffersWorkMode(TRdModel AModel, int ACode);
// The record class of a model (with the defaults of a new record); null for rd_Undef.
std::unique_ptr<TADBaseIntf> CreateRdIntf(TRdModel AModel);
