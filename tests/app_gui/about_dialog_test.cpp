// The about box and the logo resource it shows.
#include "app/AboutDialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(LogoResource, IsRegisteredWithoutAnyWindow)
{
    // No window has been built in this test: the registration is static.
    const QImage logo(":/Tolvex Logo.png");
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.size(), QSize(727, 573));
    EXPECT_TRUE(logo.hasAlphaChannel());
}

TEST(AboutDialog, ShowsTheProgramVersionLogoAndReadMeLink)
{
    AboutDialog dialog(nullptr);
    auto* version = dialog.findChild<QLabel*>("VersionLabel");
    auto* logo = dialog.findChild<QLabel*>("LogoLabel");
    auto* product = dialog.findChild<QLabel*>("label_2");
    auto* link = dialog.findChild<QLabel*>("label");
    ASSERT_TRUE(version && logo && product && link);

    EXPECT_EQ(version->text(), "1.0.0.7");
    EXPECT_EQ(product->text(), "<html><head/><body><p>VISA Orlisk</p></body></html>");
    EXPECT_EQ(logo->pixmap(Qt::ReturnByValue).size(), QSize(727, 573));
    EXPECT_TRUE(logo->hasScaledContents());
    EXPECT_EQ(dialog.windowTitle(), "Dialog");

    // The link leads to the project's read-me, which the build places beside
    // the program (here the test binary), wherever the build folder is.
    EXPECT_TRUE(link->openExternalLinks());
    const QRegularExpressionMatch href = QRegularExpression("href=\"([^\"]+)\"").match(link->text());
    ASSERT_TRUE(href.hasMatch()) << link->text().toStdString();
    const QUrl target(href.captured(1));
    ASSERT_TRUE(target.isLocalFile()) << href.captured(1).toStdString();
    EXPECT_EQ(QFileInfo(target.toLocalFile()).fileName(), "README.md");
    EXPECT_TRUE(QFileInfo(target.toLocalFile()).isFile());
    EXPECT_EQ(QFileInfo(target.toLocalFile()).absolutePath(), QCoreApplication::applicationDirPath());
}

TEST(AboutDialog, IsModalAndKeepsItsSize)
{
    AboutDialog dialog(nullptr);
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(dialog.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(dialog.maximumSize(), QSize(280, 130));

    dialog.show();
    dialog.resize(600, 400);
    EXPECT_LE(dialog.width(), 280);
    EXPECT_LE(dialog.height(), 130);
}

} // namespace
