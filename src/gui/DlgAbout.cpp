#include "DlgAbout.h"

#include <QCoreApplication>
#include <QDate>
#include <QIcon>
#include <QLocale>
#include <QShowEvent>

#include "PelloxRelease.h"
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

// The label's caption, as the form or its translation gives it, with the
// address as the link part after it; the link target is unused, the handlers
// open texts 4 and 5. VShown is what the label showed last: a text other than
// that is a new caption. The caption is text, not markup, whatever a language
// file holds.
void ShowLinkCaption(QLabel* ALabel, const char* AAddress, QString& VCaption, QString& VShown) {
  if (ALabel->text() != VShown) VCaption = ALabel->text();
  VShown = VCaption.toHtmlEscaped() + QStringLiteral(" <a href=\"#\">") + QString::fromUtf8(AAddress).toHtmlEscaped() +
           QStringLiteral("</a>");
  ALabel->setText(VShown);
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
  ShowLinkCaption(ui->labSite, PELLOX_WEB_ADDRESS, m_sSiteCaption, m_sSiteShown);
  ShowLinkCaption(ui->labEMail, PELLOX_MAIL_ADDRESS, m_sMailCaption, m_sMailShown);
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
