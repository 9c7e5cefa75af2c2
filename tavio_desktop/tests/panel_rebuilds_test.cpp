// The settings panels in front of a real controller while one phone streams and both the
// pipeline's and the link's statistics change at every read: the panels that show statistics are
// rebuilt with them, the others not once.
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <memory>

#include "controller_media_fixture.h"
#include "lumacast_ui/ui_strings.h"
#include "models/audio_panel_model.h"
#include "models/camera_panel_model.h"
#include "models/connection_panel_model.h"
#include "models/effects_panel_model.h"
#include "models/general_panel_model.h"
#include "models/image_panel_model.h"

using tavio::app::PanelModel;
using testsupport::pump;

namespace {

template <typename Model>
std::unique_ptr<PanelModel> make(ReceiverController& controller, lumacast::UiStrings& strings) {
  return std::make_unique<Model>(controller, strings);
}

struct PanelCase {
  const char* name;
  bool showsStatistics;
  std::unique_ptr<PanelModel> (*make)(ReceiverController&, lumacast::UiStrings&);
};

// The camera panel shows each phone's transport and round trip, the connection panel the active
// link's and the pipeline's figures.
constexpr PanelCase kPanels[] = {
    {"camera", true, &make<tavio::app::CameraPanelModel>},
    {"image", false, &make<tavio::app::ImagePanelModel>},
    {"effects", false, &make<tavio::app::EffectsPanelModel>},
    {"audio", false, &make<tavio::app::AudioPanelModel>},
    {"connection", true, &make<tavio::app::ConnectionPanelModel>},
    {"general", false, &make<tavio::app::GeneralPanelModel>},
};

class PanelRebuildsTest : public ControllerMediaTest {
 protected:
  lumacast::UiStrings strings{QStringLiteral("en")};
};

TEST_F(PanelRebuildsTest, StatisticsRebuildOnlyThePanelsThatShowThem) {
  std::vector<std::unique_ptr<PanelModel>> panels;
  for (const PanelCase& panel : kPanels) panels.push_back(panel.make(*controller, strings));
  auto phone = joinWithStream("a");
  ASSERT_TRUE(waitUntil([&] {
    const auto active = controller->phones().active();
    return active && active->tapped() && controller->phones().activeTextureId();
  }));
  // What joining set off has ended by the next poll.
  pump(1200ms);

  int reads = 0;
  QTimer changing;
  changing.setInterval(200);
  QObject::connect(&changing, &QTimer::timeout, [&] {
    ++reads;
    plugin.statsReply.set("inFps", 29.0 + reads % 3);
    plugin.statsReply.set("processMs", 4.0 + reads % 5);
    engine.connections.back()->reports = {
        {"in", "inbound-rtp", {{"kind", "video"}, {"framesPerSecond", 20 + reads % 7}, {"frameWidth", 1280}}}};
  });
  changing.start();
  std::vector<int> before;
  for (const auto& panel : panels) before.push_back(panel->rebuilds());
  QSignalSpy pipeline(&controller->poll(), &tavio::app::ReceiverPoll::changed);
  QSignalSpy links(&controller->phones(), &tavio::app::ReceiverPhones::linkStatsChanged);
  // A few poll periods, each with new figures of both kinds.
  ASSERT_TRUE(waitUntil([&] { return pipeline.count() >= 3 && links.count() >= 3; }));
  changing.stop();
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const int rebuilds = panels[i]->rebuilds() - before[i];
    if (kPanels[i].showsStatistics) {
      EXPECT_GE(rebuilds, 3) << kPanels[i].name;
    } else {
      EXPECT_EQ(rebuilds, 0) << kPanels[i].name;
    }
  }
}

}  // namespace
