// The live picture's options: "Paneles visibles", "Ajustado" and "Proporcional".
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <array>
#include <functional>

#include "platform/capture/camera/image_display.h"
#include "platform/ui/image_control.h"
#include "platform/ui/panel.h"
#include "platform/ui/timer.h"
#include "tests/station/station_fixture.h"

namespace {

using testsupport::pumpUntil;

class VideoPreview : public testsupport::StationFixture {};

TEST_F(VideoPreview, HiddenPanelsLeaveTheRingAndEventsRunningAndComeBackWithTheLastEventsPictures) {
    TFFoto& w = createAndShow();
    // Twelve stored frames before hiding, so the ring holds pictures when the panels go.
    ASSERT_TRUE(waitForStoredFrames(12));
    // The height with the panels shown; showing them again must restore exactly this height.
    const int displayHeight = w.VLDSImageDisplay1->height();

    w.ckpv->click();
    EXPECT_FALSE(w.ckpv->isChecked());
    EXPECT_TRUE(w.VLDSImageDisplay1->isHidden());
    EXPECT_TRUE(w.PanelFotos->isHidden());
    EXPECT_GT(w.Panel4->height(), displayHeight) << "the upper panel takes the room of the thumbnails";

    // The ring stores frames and an event writes its photographs onto the hidden thumbnails.
    const int slot = w.indice_foto;
    ASSERT_TRUE(waitForStoredFrames(5));
    EXPECT_TRUE(pumpUntil([&] { return w.indice_foto != slot; }));
    w.edObra->setText(QStringLiteral("HIDDEN"));
    // 13 is the Enter key code, the same path as pressing Enter in the code box.
    w.edObraKeyUp(w.edObra, 13, {});
    // Thirteen entries so indices 1 to 12 match those used with fotos and Image; entry 0 stays
    // empty.
    std::array<QImage, 13> shown;
    for (int i = 1; i <= 12; ++i) {
        shown[i] = w.fotos[static_cast<std::size_t>(i)].image();
        EXPECT_FALSE(shown[i].isNull()) << i;
        EXPECT_EQ(w.Image[static_cast<std::size_t>(i)]->Picture().image(), shown[i]) << i;
    }
    EXPECT_TRUE(QFile::exists(workPath(QStringLiteral("Eventos/HIDDEN/ev12.jpg"))));
    ASSERT_TRUE(waitForStoredFrames(12)) << "the ring moves on after the event";

    // Count of painted frames. More than five new ones after showing again proves the display
    // resumed painting.
    const quint64 paintedBefore = w.VLDSImageDisplay1->framesShown();
    w.ckpv->click();
    EXPECT_TRUE(w.ckpv->isChecked());
    EXPECT_FALSE(w.VLDSImageDisplay1->isHidden());
    EXPECT_FALSE(w.PanelFotos->isHidden());
    EXPECT_EQ(w.VLDSImageDisplay1->height(), displayHeight);
    EXPECT_TRUE(pumpUntil([&] { return w.VLDSImageDisplay1->framesShown() > paintedBefore + 5; }))
        << "the live display paints the frames again";
    // The thumbnails still hold the event's pictures, even though the ring moved on while they
    // were hidden.
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(w.Image[static_cast<std::size_t>(i)]->Picture().image(), shown[i]) << "thumbnail " << i;
}

TEST_F(VideoPreview, EachScalingBoxSetsItsOptionOnlyWhenClicked) {
    TFFoto& w = create();
    struct Case {
        const char* name;
        QCheckBox* box;
        std::function<bool()> option;
        // Both boxes start checked, yet only Stretch starts on, so each option follows its box
        // only after the box is clicked.
        bool optionAtStart;
    } cases[] = {
        {"Ajustado", w.StretchCheckBox, [&] { return w.VLDSImageDisplay1->Stretch(); }, true},
        {"Proporcional", w.ProportionalCheckBox, [&] { return w.VLDSImageDisplay1->Proportional(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.box->isChecked());
        EXPECT_EQ(c.option(), c.optionAtStart);
        c.box->click();
        EXPECT_FALSE(c.box->isChecked());
        EXPECT_FALSE(c.option());
        c.box->click();
        EXPECT_TRUE(c.box->isChecked());
        EXPECT_TRUE(c.option());
    }
}

}  // namespace
