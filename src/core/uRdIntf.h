#pragma once
// The configuration record of each reader model: its fields, its defaults,
// its element of a document file and the carry-over to another model's
// record. The document owns one; which class belongs to which model is the
// model table's (uRdModels.h).

#include <cstdint>

#include "uMifKeys.h"

class TMXNode;

// What a save does with the keys: the code key ("key") and the key table
// ("RdKeys"). A configuration read from a reader holds neither (the readers
// have no command that reads keys), so it keeps them: a new file gets none,
// an existing file keeps its own.
enum TDocKeys : int { dk_Write, dk_Keep };

// The output configuration of one reader as the program knows it. The main
// window and the keys dialog write the fields directly, comparing first, and
// then call the document's SetRdIntfChanged.
class TADBaseIntf {
public:
  TADBaseIntf();  // starts with the defaults of Clear, m_fRdKeyWritten false
  virtual ~TADBaseIntf() = default;
  virtual void Clear();  // the defaults; m_fRdKeyWritten stays
  // Carry-over to another model: everything copied, FState = -1.
  virtual void AssignSettings(const TADBaseIntf& AOld);
  // The record's element of a document file, the one named by the model's
  // key. Reading leaves the defaults where a value is missing or unreadable;
  // "state" is written but never read back.
  virtual void ReadNode(const TMXNode& AModelNode);
  virtual void WriteNode(TMXNode& AModelNode, TDocKeys AKeys) const;
  // The older layout of the UID-4 options, which the firmware of the reader
  // selects; a model with one layout only has the newer one.
  virtual bool OldVersion() const { return false; }
  // Takes the firmware generation of a detected reader of the model; true
  // when the layout changed. A model with one layout ignores it.
  virtual bool SetOldVersion(bool /*AOldFirmware*/) { return false; }

  int32_t FState = -1;
  int32_t FMode = 0;
  bool FNoParity = false;
  TMifKey FMfKey{};
  int32_t FKeyBlock = 0;
  uint32_t FUid1K = 0;
  uint32_t FUidUL = 0;
  TRdMfKeys m_aRdKeys{};
  bool m_fRdKeyWritten = false;
};

// The old firmware of a Lanyx-K1 gives bit 0 of the UID-4 options another
// meaning. The flag is the detected reader's: it is neither saved nor
// carried over.
class TLanyxK1Intf : public TADBaseIntf {
public:
  void Clear() override;
  bool OldVersion() const override { return m_fOldVersion; }
  bool SetOldVersion(bool AOldFirmware) override;
  bool m_fOldVersion = false;
};

class TParvel2KIntf : public TADBaseIntf {};
class TParvel3KIntf : public TADBaseIntf {};

// The transport key FF FF FF FF FF FF: the code key of a new record, and of a
// document whose code key was never set.
bool IsTransportKey(const TMifKey& AKey);
// Every key of the table is the transport key: the table of a new record, and
// of a document whose table was never edited.
bool HoldsOnlyTransportKey(const TRdMfKeys& AKeys);
