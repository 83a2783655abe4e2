// The stored splitter top, the hand-added "ActiveControl" and an unreadable
// "FormVersion" with the real window.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "platform/net/tcp_server.h"
#include "platform/ui/panel.h"
#include "platform/ui/splitter.h"
#include "platform/ui/timer.h"
#include "tests/station/settings_fixture.h"

namespace {

using testsupport::FailureRecorder;

// Adds one layout check, reused after start-up and again at the next start.
class SettingsWindow : public testsupport::SettingsFixture {
protected:
    // The design layout: the thumbnail panel 390 high at the bottom, the splitter
    // directly above it.
    void expectDesignLayout(const char* when) {
        SCOPED_TRACE(when);
        // At the design height of 729, the 390-high panel spans 339 to 729, and the 3-pixel
        // splitter sits at 336 directly above it.
        EXPECT_EQ(window->PanelFotos->geometry(), QRect(0, 339, 1008, 390));
        EXPECT_EQ(window->Splitter1->geometry(), QRect(0, 336, 1008, 3));
        EXPECT_EQ(window->Splitter1->Top(), 336);
    }
};

TEST_F(SettingsWindow, StoredSplitterTopLeavesTheSplitterDockedAboveTheThumbnailPanel) {
    struct Row {
        const char* name;
        QByteArray top;
    };
    // The rows straddle the boundary: 726 is 729 less the splitter's 3, the lowest top that keeps
    // the splitter inside; 727 is one past it, and 5000 and -40 fall far outside. Every row must
    // still yield the design layout.
    const Row rows[] = {
        {"within the window", "250"},
        {"the bottom edge less the splitter", "726"},
        {"beyond the bottom edge", "727"},
        {"far below the window", "5000"},
        {"above the window", "-40"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeIni("[FFiltro]\r\nSplitter1_Top=" + row.top + "\r\n");
        // Each row creates a fresh window; runToEnd at the end of the row destroys it before the
        // next row writes its file.
        createAndShow();
        atDesignSize();
        expectDesignLayout("after start-up");
        EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join(u'\n').toStdString();
        const QByteArray bytes = runToEnd();
        // The stored key keeps first place with its value replaced by 336, and FormVersion follows
        // it.
        EXPECT_TRUE(bytes.startsWith("[FFiltro]\r\nSplitter1_Top=336\r\nFormVersion=0\r\n")) << bytes.toStdString();
    }
}

TEST_F(SettingsWindow, DraggedSplitterIsStoredAndTheNextStartHasTheDesignLayout) {
    createAndShow();
    atDesignSize();
    // Dragging to 729 - 3 - 250 = 476 leaves 250 pixels below the 3-pixel splitter for the panel.
    window->Splitter1->dragTo(729 - 3 - 250);
    ASSERT_EQ(window->PanelFotos->height(), 250);
    ASSERT_EQ(window->Splitter1->Top(), 476);
    const QByteArray first = runToEnd();
    EXPECT_NE(first.indexOf("\r\nSplitter1_Top=476\r\n"), -1) << first.toStdString();

    createAndShow();
    atDesignSize();
    // The stored 476 is not applied at the next start; the design layout comes back, just as it
    // does for the stored values in the previous test.
    expectDesignLayout("at the next start");
}

TEST_F(SettingsWindow, HandAddedActiveControlFocusesTheControlAndIsNeverWritten) {
    // Component names are compared without regard to letter case.
    for (const QByteArray& name : {QByteArray("edPuerto"), QByteArray("EDPUERTO")}) {
        SCOPED_TRACE(name.toStdString());
        writeIni("[FFiltro]\r\nActiveControl=" + name + "\r\n");
        TFFoto& w = createAndShow();
        // Lets the window take keyboard focus. The check then pumps events until the port box has
        // focus, and names the focused widget if it never does.
        w.activateWindow();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return w.edPuerto->hasFocus(); }))
            << "focus on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");

        // The station keeps the hand-added key as it found it and writes none of its own.
        const QByteArray bytes = runToEnd();
        EXPECT_TRUE(bytes.startsWith("[FFiltro]\r\nActiveControl=" + name + "\r\nFormVersion=0\r\n")) << bytes.toStdString();
        // A count of 1 shows the station writes no ActiveControl line beside the kept one.
        EXPECT_EQ(bytes.count("ActiveControl"), 1) << bytes.toStdString();
    }
}

TEST_F(SettingsWindow, FormVersionThatIsNoNumberIsShownTwiceAppliesNothingAndIsRewrittenAlone) {
    const QByteArray stored =
        "TCPServer_Active=TRUE\r\nTCPServer_DefaultPort=7000\r\nSplitter1_Top=250\r\np=zz\r\n";
    writeIni("[FFiltro]\r\nFormVersion=abc\r\n" + stored);

    TFFoto& w = create();
    // Reading FormVersion fails, so the rest of FormCreate does not run: the listener stays
    // stopped and the port setting stays at 6000 instead of the stored 7000.
    EXPECT_EQ(FailureRecorder::messages(), QStringList{QStringLiteral("'abc' is not a valid integer value")})
        << "the failure ends FormCreate";
    EXPECT_FALSE(w.TCPServer->Active());
    EXPECT_EQ(w.TCPServer->DefaultPort(), 6000);

    w.show();
    // Showing the window reads FormVersion again and fails the same way, which records the second,
    // identical message.
    EXPECT_EQ(FailureRecorder::messages(), QStringList(2, QStringLiteral("'abc' is not a valid integer value")))
        << "the show hook tries again";
    // FormShow still ran: the capture started and the frame gate is armed.
    EXPECT_FALSE(w.StartButton->isEnabled());
    EXPECT_TRUE(w.SnapshotButton->isEnabled());
    EXPECT_TRUE(waitForStoredFrames(1));
    EXPECT_FALSE(w.TCPServer->Active());

    atDesignSize();
    // Only FormVersion is rewritten, as 0. The stored lines, p=zz and Splitter1_Top=250 included,
    // come back unchanged, followed by the section's closing empty line.
    EXPECT_EQ(runToEnd(), "[FFiltro]\r\nFormVersion=0\r\n" + stored + "\r\n");
    // Closing and destroying the window records no third message.
    EXPECT_EQ(FailureRecorder::messages().size(), 2);
}

}  // namespace
