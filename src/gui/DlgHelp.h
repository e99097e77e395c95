#pragma once
// The help window: the contents tree of the help file, a search over the
// words of its pages (by the file's full-text index; over the page titles
// alone when the file has none that can be read), the page itself with back
// and forward, and a button for the start page. Opened by ShowHelpFile (below), which reads the
// file first; the window never reads files itself. It stays until its parent
// goes and is shown again, with its history, by the next ShowHelpFile.
// Registered with the language engine while it exists; its caption is the
// help file's title and the page's, which a translation does not touch.

#include <QMainWindow>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HtmlHelpData.h"
#include "HtmlHelpIndex.h"

class QListWidgetItem;
class QUrl;
class QTreeWidgetItem;

namespace Ui {
class TfmHelp;
}

class TfmHelp : public QMainWindow {
  Q_OBJECT

public:
  explicit TfmHelp(QWidget* AParent = nullptr);
  ~TfmHelp() override;

  // Takes the file's objects and shows ATopic ("page.html#part"), or the
  // file's default topic when ATopic is empty. False, with the window left as
  // it was, when the file does not hold the page.
  bool Open(std::shared_ptr<const THelpObjects> AFile, const std::string& ATopic);
  // Shows the window (restored when minimized) and brings it to the front.
  void ShowHelpForm();
  // The path of the page shown ("/index.html").
  std::string CurrentPage() const;

private:
  void FormCreate();
  void FormDestroy();
  void FillContents(const THelpObjects& AFile, const std::vector<THelpTopic>& AContents);
  void WidenContents();
  void hbPageSourceChanged(const QUrl& ASource);
  void tvContentsClick(QTreeWidgetItem* AItem);
  void edtSearchChange();
  void lbSearchClick(QListWidgetItem* AItem);
  void btnHomeClick();
  void OpenTopic(const std::string& ATopic);

  std::unique_ptr<Ui::TfmHelp> ui;
  std::shared_ptr<const THelpObjects> m_pFile;
  std::string m_sTitle;         // the help file's
  std::string m_sDefaultTopic;  // "page.html"
  // Every page's title by its path, for the search.
  std::map<std::string, std::string, TLessNoCase> m_aPageTitles;
  THelpIndex m_oIndex;
  bool m_fPlaced = false;  // shown once, placed over its owner
};

// Opens the help file in the system's help viewer where it has one, else in
// the program's help window, at its default topic or, when ATopic is given,
// at that page ("page.html" or "page.html#part"), and brings the window to
// the front. True when the window is shown; false, with
// nothing shown or changed, when the library is missing or the file is
// missing, damaged, or does not hold the page.
bool ShowHelpFile(QWidget* AParent, const std::string& ATopic = std::string());
