// The receiver's statistics poll: once a second it reads the pipeline's statistics (frame rates,
// the frame tap, the recorder's seconds, the system camera's state), lets the recorder, the system
// camera and the phones follow what it read, and says changed() when the statistics differ. Main
// thread.
#pragma once

#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "receiver_camera.h"
#include "receiver_output.h"
#include "receiver_phones.h"
#include "tavio_native/tavio_native.h"

namespace tavio::app {

class ReceiverPoll : public QObject {
  Q_OBJECT

 public:
  // Everything given must outlive this.
  ReceiverPoll(TavioNative& native, ReceiverOutput& output, ReceiverCamera& camera, ReceiverPhones& phones);

  void start() { timer_.start(); }
  void stop() { timer_.stop(); }
  // As the last poll read them.
  const PipelineStats& stats() const { return stats_; }

 Q_SIGNALS:
  // The statistics differ from the last ones read.
  void changed();

 private:
  QCoro::Task<> poll();

  TavioNative& native_;
  ReceiverOutput& output_;
  ReceiverCamera& camera_;
  ReceiverPhones& phones_;
  QTimer timer_;
  bool polling_ = false;
  PipelineStats stats_;
};

}  // namespace tavio::app
