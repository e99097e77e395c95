#include "DlgHelp.h"

#include <QApplication>
#include <QKeySequence>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <memory>
#include <vector>

#include "HtmlHelp.h"
#include "uAppConst.h"
#include "uAppUtilsGui.h"
#include "uFormAccess.h"
#include "uFormUtils.h"
#include "uLangForm.h"
#include "ui_DlgHelp.h"

namespace {

constexpr int ROLE_TOPIC = Qt::UserRole;

// The entries of the file's contents; none without a contents file.
std::vector<THelpTopic> Contents(const THelpObjects& AFile, const THelpSystem& ASystem) {
  if (ASystem.m_sContentsFile.empty()) return {};
  const auto contents = AFile.find(HelpObjectPath(ASystem.m_sContentsFile));
  return contents != AFile.end() ? ParseHelpContents(contents->second) : std::vector<THelpTopic>();
}

// The words of a search as the index holds them: runs of letters and
// digits, in lower case, with "ё" as "е".
std::vector<std::string> SearchWords(const QString& AText) {
  std::vector<std::string> words;
  QString word;
  for (qsizetype i = 0; i <= AText.size(); ++i) {
    if (i < AText.size() && AText[i].isLetterOrNumber()) {
      word += AText[i];
      continue;
    }
    if (!word.isEmpty()) words.push_back(word.toLower().replace(u'ё', u'е').toStdString());
    word.clear();
  }
  return words;
}

// The file's own default topic, else the first page of its contents.
std::string DefaultTopic(const THelpSystem& ASystem, const std::vector<THelpTopic>& AContents) {
  if (!ASystem.m_sDefaultTopic.empty()) return ASystem.m_sDefaultTopic;
  for (const THelpTopic& t : AContents)
    if (!t.m_sLocal.empty()) return t.m_sLocal;
  return {};
}

// The help window of AParent, if it has one already.
TfmHelp* FindHelpForm(QWidget* AParent) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TfmHelp*>(w); form && form->parentWidget() == AParent) return form;
  return nullptr;
}

}  // namespace

TfmHelp::TfmHelp(QWidget* AParent) : QMainWindow(AParent), ui(std::make_unique<Ui::TfmHelp>()) {
  ui->setupUi(this);
  ui->btnBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  ui->btnForward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
  ui->btnBack->setShortcut(QKeySequence::Back);
  ui->btnForward->setShortcut(QKeySequence::Forward);
  ui->btnBack->setEnabled(false);
  ui->btnForward->setEnabled(false);
  EnterPressesButtons(this);
  ui->spHelp->setStretchFactor(1, 1);
  ui->spHelp->setSizes({240, 760});
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, ui->edtSearch, [this] { ui->edtSearch->setFocus(); });

  connect(ui->btnBack, &QToolButton::clicked, ui->hbPage, &QTextBrowser::backward);
  connect(ui->btnForward, &QToolButton::clicked, ui->hbPage, &QTextBrowser::forward);
  connect(ui->btnHome, &QToolButton::clicked, this, &TfmHelp::btnHomeClick);
  connect(ui->hbPage, &QTextBrowser::backwardAvailable, ui->btnBack, &QToolButton::setEnabled);
  connect(ui->hbPage, &QTextBrowser::forwardAvailable, ui->btnForward, &QToolButton::setEnabled);
  connect(ui->hbPage, &QTextBrowser::sourceChanged, this, &TfmHelp::hbPageSourceChanged);
  connect(ui->tvContents, &QTreeWidget::itemActivated, this, &TfmHelp::tvContentsClick);
  connect(ui->tvContents, &QTreeWidget::itemClicked, this, &TfmHelp::tvContentsClick);
  connect(ui->edtSearch, &QLineEdit::textChanged, this, &TfmHelp::edtSearchChange);
  connect(ui->edtSearch, &QLineEdit::returnPressed, this, [this] {
    if (ui->lbSearch->count() > 0) lbSearchClick(ui->lbSearch->item(0));
  });
  connect(ui->lbSearch, &QListWidget::itemActivated, this, &TfmHelp::lbSearchClick);
  connect(ui->lbSearch, &QListWidget::itemClicked, this, &TfmHelp::lbSearchClick);
  FormCreate();
}

TfmHelp::~TfmHelp() { FormDestroy(); }

void TfmHelp::FormCreate() { AddLangForm(this, {std::string(metaObject()->className()) + "-Caption"}); }

void TfmHelp::FormDestroy() { RemoveLangForm(this); }

bool TfmHelp::Open(std::shared_ptr<const THelpObjects> AFile, const std::string& ATopic) {
  THelpSystem system;
  const auto record = AFile->find("/#SYSTEM");
  if (record != AFile->end()) ParseHelpSystem(record->second, system);
  const std::vector<THelpTopic> contents = Contents(*AFile, system);
  const std::string defaultTopic = DefaultTopic(system, contents);
  // The page is looked for in the new file before anything of the window changes.
  const QUrl url = THelpBrowser::PageUrl(*AFile, ATopic.empty() ? defaultTopic : ATopic);
  if (url.isEmpty()) return false;

  m_pFile = std::move(AFile);
  m_sTitle = system.m_sTitle;
  m_sDefaultTopic = defaultTopic;
  FillContents(*m_pFile, contents);
  ui->hbPage->SetObjects(m_pFile);
  ui->hbPage->clearHistory();
  if (ui->hbPage->source() == url)
    ui->hbPage->reload();
  else
    ui->hbPage->setSource(url);
  return true;
}

void TfmHelp::ShowHelpForm() {
  if (isMinimized()) showNormal();
  // The first time over the window it helps with, not where the system puts new windows.
  const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (!m_fPlaced && owner && owner->isVisible()) {
    QRect rect(QPoint(0, 0), size());
    rect.moveCenter(owner->geometry().center());
    PlaceWindow(*this, rect.left(), rect.top());
  }
  m_fPlaced = true;
  show();
  raise();
  activateWindow();
}

std::string TfmHelp::CurrentPage() const { return THelpBrowser::PagePath(ui->hbPage->source()); }

void TfmHelp::FillContents(const THelpObjects& AFile, const std::vector<THelpTopic>& AContents) {
  ui->tvContents->clear();
  // The item of each level that the next, deeper one hangs under.
  std::vector<QTreeWidgetItem*> parents;
  for (const THelpTopic& t : AContents) {
    const size_t level = std::min<size_t>(static_cast<size_t>(t.m_nLevel), parents.size());
    parents.resize(level);
    auto* item = level == 0 ? new QTreeWidgetItem(ui->tvContents) : new QTreeWidgetItem(parents.back());
    item->setText(0, Q(t.m_sName.empty() ? t.m_sLocal : t.m_sName));
    item->setData(0, ROLE_TOPIC, Q(t.m_sLocal));
    parents.push_back(item);
  }
  ui->tvContents->expandToDepth(0);
  WidenContents();
  m_aPageTitles.clear();
  m_oIndex.Read(AFile);
  for (const auto& [path, data] : AFile)
    if (THelpBrowser::IsPage(path)) {
      const std::string title = HtmlTitle(data);
      m_aPageTitles[path] = title.empty() ? path.substr(1) : title;
    }
  edtSearchChange();
}

// The contents pane as wide as its longest entry needs, so that no entry is
// cut, up to half of the window.
void TfmHelp::WidenContents() {
  QTreeWidget* tree = ui->tvContents;
  const QFontMetrics metrics = tree->fontMetrics();
  int needed = 0;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    int depth = 1;
    for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
    needed = std::max(needed, metrics.horizontalAdvance((*it)->text(0)) + depth * tree->indentation());
  }
  needed += 2 * tree->frameWidth() + tree->verticalScrollBar()->sizeHint().width() + 16;
  QList<int> sizes = ui->spHelp->sizes();
  if (sizes.size() != 2 || sizes[0] >= needed) return;
  // A splitter not laid out yet holds less than the window will give it.
  const int total = std::max(sizes[0] + sizes[1], width());
  sizes[0] = std::min(needed, total / 2);
  sizes[1] = total - sizes[0];
  ui->spHelp->setSizes(sizes);
}

void TfmHelp::hbPageSourceChanged(const QUrl& ASource) {
  const std::string page = ui->hbPage->documentTitle().toStdString();
  const std::string title = m_sTitle.empty() ? LoadResString(rsProductName) : m_sTitle;
  setWindowTitle(Q(page.empty() ? title : FormatStr("%s - %s", title, page)));
  // The contents follow the page, without opening it again.
  const std::string current = THelpBrowser::PagePath(ASource);
  QSignalBlocker block(ui->tvContents);
  for (QTreeWidgetItemIterator it(ui->tvContents); *it; ++it) {
    const std::string local = (*it)->data(0, ROLE_TOPIC).toString().toStdString();
    const std::string path = HelpObjectPath(local.substr(0, local.find('#')));
    if (!local.empty() && Q(path).compare(Q(current), Qt::CaseInsensitive) == 0) {
      ui->tvContents->setCurrentItem(*it);
      return;
    }
  }
  ui->tvContents->clearSelection();
}

void TfmHelp::OpenTopic(const std::string& ATopic) {
  const QUrl url = ui->hbPage->PageUrl(ATopic);
  if (!url.isEmpty()) ui->hbPage->setSource(url);
}

void TfmHelp::tvContentsClick(QTreeWidgetItem* AItem) {
  if (AItem) OpenTopic(AItem->data(0, ROLE_TOPIC).toString().toStdString());
}

void TfmHelp::edtSearchChange() {
  const QString text = ui->edtSearch->text().trimmed();
  ui->lbSearch->clear();
  ui->lbSearch->setVisible(!text.isEmpty());
  ui->tvContents->setVisible(text.isEmpty());
  if (text.isEmpty()) return;
  // The pages that hold the words, and those whose title holds the text as it
  // stands, which count as title matches.
  std::map<std::string, THelpHit, TLessNoCase> found;
  for (THelpHit& hit : m_oIndex.Find(SearchWords(text)))
    if (m_aPageTitles.count(hit.m_sPage)) found[hit.m_sPage] = std::move(hit);
  for (const auto& [path, title] : m_aPageTitles)
    if (Q(title).contains(text, Qt::CaseInsensitive)) {
      THelpHit& hit = found[path];
      hit.m_sPage = path;
      hit.m_fInTitle = true;
    }
  std::vector<THelpHit> hits;
  for (auto& [path, hit] : found) hits.push_back(std::move(hit));
  // Pages of one rank by their titles, as the reader reads them.
  RankHelpHits(hits, [this](const THelpHit& A, const THelpHit& B) {
    return Q(m_aPageTitles.at(A.m_sPage)).localeAwareCompare(Q(m_aPageTitles.at(B.m_sPage))) < 0;
  });
  for (const THelpHit& hit : hits) {
    auto* item = new QListWidgetItem(Q(m_aPageTitles.at(hit.m_sPage)), ui->lbSearch);
    item->setData(ROLE_TOPIC, Q(hit.m_sPage));
  }
}

void TfmHelp::lbSearchClick(QListWidgetItem* AItem) {
  if (AItem) OpenTopic(AItem->data(ROLE_TOPIC).toString().toStdString());
}

void TfmHelp::btnHomeClick() { OpenTopic(m_sDefaultTopic); }

bool ShowHelpFile(QWidget* AParent, const std::string& ATopic) {
  if (!HtmlHelpAvailable()) return false;
  // The system's own viewer where it has one (Windows).
  const uintptr_t window = AParent ? static_cast<uintptr_t>(AParent->window()->winId()) : 0;
  if (ShowHelpInViewer(window, HelpFileName(), ATopic)) return true;
  auto file = std::make_shared<THelpObjects>();
  if (!ReadHelpFile(HelpFileName(), *file)) return false;
  TfmHelp* form = FindHelpForm(AParent);
  std::unique_ptr<TfmHelp> created;
  if (!form) {
    created = std::make_unique<TfmHelp>(AParent);
    form = created.get();
  }
  if (!form->Open(std::move(file), ATopic)) return false;
  if (created) {
    // A window without parent would outlive the program's windows otherwise.
    if (!AParent) form->setAttribute(Qt::WA_DeleteOnClose);
    created.release();
  }
  form->ShowHelpForm();
  return form->isVisible();
}
