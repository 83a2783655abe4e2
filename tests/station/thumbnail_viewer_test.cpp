// Clicking a thumbnail of the real window, with the mouse as the operator would, shows
// its picture in the viewer: the viewer keeps its own copy, opens non-modal, keeps its
// size and place while open, and only hides when closed.
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <optional>

#include "platform/ui/image_control.h"
#include "tests/station/station_fixture.h"

namespace {

class ThumbnailViewer : public testsupport::StationFixture {
protected:
    // A press in the middle of the control and a release at `releaseAt` (the same
    // place unless given), sent to the control as the mouse sends them.
    static void mouseClick(QWidget* control, Qt::MouseButton button = Qt::LeftButton,
                           std::optional<QPointF> releaseAt = std::nullopt) {
        const QPointF pressAt = QRectF(control->rect()).center();
        const QPointF releasePoint = releaseAt.value_or(pressAt);
        QMouseEvent press(QEvent::MouseButtonPress, pressAt, control->mapToGlobal(pressAt), button, button, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, releasePoint, control->mapToGlobal(releasePoint), button,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(control, &press);
        QCoreApplication::sendEvent(control, &release);
    }
    const ui::TPicture& shown() const { return viewer->Image1->Picture(); }

    // Runs one event with the code, as Enter in the code box does.
    void event(TFFoto& w, const QString& code) {
        w.edObra->setText(code);
        w.edObraKeyUp(w.edObra, 13, {});
        ASSERT_TRUE(testsupport::FailureRecorder::messages().isEmpty())
            << testsupport::FailureRecorder::messages().join(u'\n').toStdString();
    }
};

TEST_F(ThumbnailViewer, ClickShowsACopyThatALaterEventLeavesAlone) {
    TFFoto& w = createAndShow();
    EXPECT_FALSE(viewer->isVisible()) << "created hidden";
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Imagen"));
    EXPECT_EQ(viewer->size(), QSize(554, 289));
    EXPECT_TRUE(viewer->isWindow());

    // Only a left press and release over the same thumbnail is a click.
    mouseClick(w.Image[3], Qt::RightButton);
    mouseClick(w.Image[3], Qt::LeftButton, QPointF(-5, -5));
    EXPECT_FALSE(viewer->isVisible());

    // Before any event: the thumbnail's placeholder.
    const QImage placeholder3 = w.Image[3]->Picture().image();
    mouseClick(w.Image[3]);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->isModal());
    EXPECT_EQ(shown().image(), placeholder3);
    EXPECT_EQ(viewer->Image1->geometry(), viewer->rect()) << "the image fills the client area";

    ASSERT_TRUE(waitForStoredFrames(12));
    event(w, QStringLiteral("EV1"));
    ASSERT_NE(w.Image[3]->Picture().image(), placeholder3) << "the event replaced the thumbnail";
    EXPECT_EQ(shown().image(), placeholder3) << "the viewer keeps its own copy";

    // The next click shows the photograph.
    mouseClick(w.Image[3]);
    EXPECT_EQ(shown().image(), w.Image[3]->Picture().image());
    EXPECT_EQ(shown().width(), 768);
    EXPECT_EQ(shown().height(), 1024);
}

TEST_F(ThumbnailViewer, OpenViewerKeepsItsPlaceAndClosingOnlyHidesIt) {
    TFFoto& w = createAndShow();
    mouseClick(w.Image[1]);
    ASSERT_TRUE(viewer->isVisible());

    // The operator moves and sizes the viewer; the image follows its size.
    viewer->setGeometry(40, 50, 700, 420);
    testsupport::pumpUntil([&] { return viewer->size() == QSize(700, 420); });
    EXPECT_EQ(viewer->Image1->geometry(), QRect(0, 0, 700, 420));
    const QRect placed = viewer->geometry();

    mouseClick(w.Image[8]);
    EXPECT_EQ(viewer->geometry(), placed) << "a click while open neither moves nor sizes it";
    EXPECT_EQ(shown().image(), w.Image[8]->Picture().image());

    EXPECT_TRUE(viewer->close());
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_TRUE(w.isVisible()) << "the main window stays";

    mouseClick(w.Image[12]);
    EXPECT_TRUE(viewer->isVisible()) << "the next click shows it again";
    EXPECT_EQ(shown().image(), w.Image[12]->Picture().image());
    EXPECT_EQ(viewer->size(), placed.size());
}

TEST_F(ThumbnailViewer, ThumbnailLeftEmptyByAnEarlyEventShowsAnEmptyViewer) {
    TFFoto& w = createAndShow();
    mouseClick(w.Image[12]);
    ASSERT_FALSE(shown().isEmpty()) << "the placeholder";

    // Fewer than six frames stored: the event waits for six and leaves slot 12 empty.
    ASSERT_LT(w.contador_fotos, 6);
    event(w, QStringLiteral("EARLY"));
    ASSERT_TRUE(w.Image[12]->Picture().isEmpty());

    mouseClick(w.Image[12]);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(viewer->Image1->destinationRect().isEmpty()) << "nothing is drawn";
}

}  // namespace
