// The thumbnail panel of the real window: however the panel gets its size (the window
// resized, the splitter dragged, the panel shown again, or resized outright), the
// twelve thumbnails share its outer width and height in two rows of six.
#include <QCheckBox>
#include <array>
#include <functional>

#include "platform/ui/image_control.h"
#include "platform/ui/panel.h"
#include "platform/ui/splitter.h"
#include "tests/station/station_fixture.h"

namespace {

using ThumbnailLayout = testsupport::StationFixture;

struct LayoutCase {
    const char* name;
    std::function<void(TFFoto&)> bringPanelToSize;
    QSize panel;                 // the panel's outer size that results
    std::array<int, 6> lefts;    // both rows
    std::array<int, 2> tops;     // upper row, lower row
    QSize thumbnail;
};

TEST_F(ThumbnailLayout, ThumbnailsShareThePanelsOuterSizeInTwoRowsOfSix) {
    TFFoto& w = createAndShow();
    const std::array<int, 6> designLefts{1, 169, 337, 505, 673, 841};
    const LayoutCase cases[] = {
        // The window already has its design size: this row sees the layout of the first show.
        {"design size, by the window", [](TFFoto& f) { f.resize(1008, 729); }, {1008, 390}, designLefts, {1, 195}, {168, 195}},
        // 6 x 168 = 1008: the sixth thumbnail ends at column 1008, the four columns
        // 1009 .. 1012 stay free.
        {"1013 wide, by the window", [](TFFoto& f) { f.resize(1013, 729); }, {1013, 390}, designLefts, {1, 195}, {168, 195}},
        {"391 high, by the splitter",
         [](TFFoto& f) {
             f.resize(1008, 729);
             f.Splitter1->dragTo(729 - 3 - 391);
         },
         {1008, 391}, designLefts, {1, 195}, {168, 195}},
        {"shown again after the window was resized while hidden",
         [](TFFoto& f) {
             f.resize(1008, 729);
             f.Splitter1->dragTo(729 - 3 - 390);
             f.ckpv->click();
             f.resize(1200, 729);
             f.ckpv->click();
         },
         {1200, 390}, {1, 201, 401, 601, 801, 1001}, {1, 195}, {200, 195}},
        {"narrower than 6", [](TFFoto& f) { f.PanelFotos->resize(5, 390); }, {5, 390}, {1, 1, 1, 1, 1, 1}, {1, 195}, {0, 195}},
        {"6 x 3", [](TFFoto& f) { f.PanelFotos->resize(6, 3); }, {6, 3}, {1, 2, 3, 4, 5, 6}, {1, 1}, {1, 1}},
        {"lower than 2", [](TFFoto& f) { f.PanelFotos->resize(1008, 1); }, {1008, 1}, designLefts, {1, 0}, {168, 0}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.bringPanelToSize(w);
        ASSERT_EQ(w.PanelFotos->size(), c.panel);
        EXPECT_EQ(w.PanelFotos->frameWidth(), 1) << "the size includes the lowered bevel";
        for (std::size_t i = 1; i <= 12; ++i) {
            const std::size_t k = (i - 1) % 6;
            const QRect expected(QPoint(c.lefts[k], c.tops[i <= 6 ? 0 : 1]), c.thumbnail);
            EXPECT_EQ(w.Image[i]->geometry(), expected) << "Image" << i;
        }
    }
}

}  // namespace
