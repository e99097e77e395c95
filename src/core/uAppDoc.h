#pragma once
// The one document, which holds the configuration record of its reader
// model, with its ".rcf" file format.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "uRdIntf.h"
#include "uRdModels.h"

// The port choice of a document that searches all ports for a reader.
inline constexpr const char* DOC_PORT_AUTO = "<auto>";
// The extension of document files, which a name without one is given.
inline constexpr const char* DOC_FILE_EXT = ".rcf";

// The one document: the model, its record, the port choice, the "Change
// format" flag and the file. Changes are batched in BeginUpdate/EndUpdate;
// OnChange runs once at the end of the outermost bracket in which something
// changed. Every setter compares first and changes nothing when equal.
// Content never makes reading fail (a damaged file is read as far as it
// goes, and FileDamaged says so); a file that cannot be read or written
// raises EFileError (Open then leaves the document closed and reset; Save
// and SaveAs leave the modified flag and the file name as they were).
class TAppDoc {
public:
  using TNotifyEvent = std::function<void(TAppDoc& ASender)>;

  TAppDoc();
  ~TAppDoc();
  TAppDoc(const TAppDoc&) = delete;
  TAppDoc& operator=(const TAppDoc&) = delete;

  void New(TRdModel AModel);
  void Open();  // the file named by FileName; raises EFileError when it cannot be read
  void Save();  // raises EFileError when it cannot be written
  void SaveAs(const std::string& AFileName, TDocKeys AKeys = dk_Write);
  void Close();

  void BeginUpdate();
  void EndUpdate();
  void SetRdIntfChanged();

  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& AFileName) { FFileName = AFileName; }
  bool Opened() const { return m_fOpened; }
  bool Modifyed() const { return m_fModifyed; }
  void SetModifyed(bool AValue);
  TRdModel RdModel() const { return FRdModel; }
  void SetRdModel(TRdModel AModel);
  const std::string& Port() const { return FPort; }
  void SetPort(const std::string& APort);
  bool ChangeFormat() const { return FChangeFormat; }
  void SetChangeFormat(bool AValue);
  TADBaseIntf* RdIntf() const { return m_oIntf.get(); }
  // The file that Open read held a document of ours (an AppDoc element of
  // version 1); false for a missing file and for one that is none.
  bool FileHeldDoc() const { return m_fFileHeldDoc; }
  // The file that Open read was not well-formed (cut short, say): the
  // document holds what could be read of it.
  bool FileDamaged() const { return m_fFileDamaged; }
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent AOnChange) { FOnChange = std::move(AOnChange); }

private:
  void Reset();
  void ReadFile();
  void WriteFile(const std::string& AFileName, TDocKeys AKeys) const;

  std::string FFileName;
  bool m_fOpened = false;
  bool m_fModifyed = false;
  TRdModel FRdModel = rd_Undef;
  std::string FPort;
  bool FChangeFormat = false;
  std::unique_ptr<TADBaseIntf> m_oIntf;
  TNotifyEvent FOnChange;
  int m_nUpdate = 0;
  bool m_fChanged = false;
  bool m_fFileHeldDoc = false;
  bool m_fFileDamaged = false;
};
