// The receiver's audio routing: the sound outputs the phones' sound can play on, the one chosen
// (kept in the store) and the "Tavio Microphone" that other applications record from. Main thread;
// the operations end with changed().
#pragma once

#include <QObject>

#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lumacast_engine/peer_connection.h"
#include "notice.h"
#include "store.h"

namespace tavio::app {

class ReceiverAudio : public QObject {
  Q_OBJECT

 public:
  // The engine must outlive this.
  ReceiverAudio(Store& store, lumacast::WebRtcEngine& engine);

  // Lists the outputs and selects the stored one when it is there (the Tavio Microphone is made
  // again first when it was the one).
  QCoro::Task<> start();
  QCoro::Task<> refresh();
  // No id plays on the system's default output.
  QCoro::Task<> select(const std::optional<std::string>& deviceId);
  const std::vector<lumacast::MediaDeviceInfo>& outputs() const { return outputs_; }
  const std::optional<std::string>& outputId() const { return outputId_; }
  // The first output labelled "Tavio Microphone" (any case), which other applications record
  // from as a microphone.
  std::optional<lumacast::MediaDeviceInfo> virtualMicrophone() const;
  // Makes the "Tavio Microphone" unless it is there already, then lists the outputs again. A
  // failure is the notice "microphoneFailed" with the sound server's message; a call while one
  // runs does nothing.
  QCoro::Task<> createVirtualMicrophone();

 Q_SIGNALS:
  void changed();
  void notices(const tavio::app::Notice& notice);

 private:
  Store& store_;
  lumacast::WebRtcEngine& engine_;
  std::vector<lumacast::MediaDeviceInfo> outputs_;
  std::optional<std::string> outputId_;
  bool creatingMicrophone_ = false;
};

}  // namespace tavio::app
