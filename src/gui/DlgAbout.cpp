#include "DlgAbout.h"

#include <QCoreApplication>
#include <QDate>
#include <QIcon>
#include <QLocale>
#include <QShowEvent>

#include "uAppConst.h"
#include "uAppUtilsGui.h"
#include "uFormAccess.h"
#include "uFormUtils.h"
#include "uLangForm.h"
#include "uUtils.h"
#include "ui_DlgAbout.h"

TfmAbout* fmAbout = nullptr;

namespace {

constexpr int LOGO_SIZE = 96;

// "Internet: %s" or "E-Mail: %s" (translatable) with the address as the link
// part; the link target is unused, the handlers open texts 4 and 5.
QString LinkCaption(int AText, const char* AAddress) {
  const std::string link = "<a href=\"#\">" + QString::fromUtf8(AAddress).toHtmlEscaped().toStdString() + "</a>";
  // The rest of the caption is text, not markup, whatever a language file holds.
  const std::string text = LoadResString(AText);
  const size_t at = text.find("%s");
  if (at == std::string::npos) return Q(text).toHtmlEscaped() + Q(" " + link);
  return Q(text.substr(0, at)).toHtmlEscaped() + Q(link) + Q(text.substr(at + 2)).toHtmlEscaped();
}

uint32_t ExeVersion() { return GetFileVersion(QCoreApplication::applicationFilePath().toStdString()); }

}  // namespace

TfmAbout::TfmAbout(QWidget* AParent) : QDialog(AParent), ui(std::make_unique<Ui::TfmAbout>()) {
  ui->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  layout()->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog border
  ui->imgAppLogo->setMinimumSize(LOGO_SIZE + 9, LOGO_SIZE + 9);
  connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui->labSite, &QLabel::linkActivated, this, &TfmAbout::labSiteLinkClick);
  connect(ui->labEMail, &QLabel::linkActivated, this, &TfmAbout::labEMailLinkClick);
  TabSelectsLinks(this);
  FormCreate();
}

TfmAbout::~TfmAbout() {
  FormDestroy();
  if (fmAbout == this) fmAbout = nullptr;
}

void TfmAbout::FormCreate() {
  // The maker's data are settings of the build.
  ui->labCopyright->setText(QString::fromUtf8(PELLOX_RIGHTS_LINE));
  ui->mmCopyRight->setPlainText(QString::fromUtf8(PELLOX_MAKER_MEMO));
  // The version line is rebuilt at every showing: a translation of it would never show.
  AddLangForm(this, {std::string(metaObject()->className()) + "-" + ui->labVersion->objectName().toStdString() + "-*"});
}

void TfmAbout::FormDestroy() { RemoveLangForm(this); }

void TfmAbout::showEvent(QShowEvent* AEvent) {
  FormShow();
  QDialog::showEvent(AEvent);
}

void TfmAbout::FormShow() {
  ui->labAppName->setText(Q(LoadResString(rsProductName)));
  ui->labSite->setText(LinkCaption(rsWebLabel, PELLOX_WEB_ADDRESS));
  ui->labEMail->setText(LinkCaption(rsMailLabel, PELLOX_MAIL_ADDRESS));
  // A build without the maker's addresses shows no empty links.
  ui->labSite->setVisible(*PELLOX_WEB_ADDRESS != '\0');
  ui->labEMail->setVisible(*PELLOX_MAIL_ADDRESS != '\0');
  ui->imgAppLogo->setPixmap(MainIcon().pixmap(QSize(LOGO_SIZE, LOGO_SIZE), devicePixelRatio()));
  const QDate released(APP_RELEASE_DATE[2], APP_RELEASE_DATE[1], APP_RELEASE_DATE[0]);
  const std::string date = QLocale().toString(released, QLocale::ShortFormat).toStdString();
  ui->labVersion->setText(Q(FormatStr("v%s (%s)", VersionText(ExeVersion()), date)));
}

void TfmAbout::labSiteLinkClick() { OpenWebLink(this, LoadResString(rsDriversUrl)); }

void TfmAbout::labEMailLinkClick() { OpenWebLink(this, FormatStr(LoadResString(rsMailTo), VersionText(ExeVersion()))); }
