// Runs the device threads' requests on the user-interface thread, through
// the Qt event loop of the object given.
#pragma once

#include <QMetaObject>
#include <QObject>

#include "device/presence_port.h"

namespace tolvaren {

class QtUiQueue final : public UiQueue {
 public:
  // `context` lives on the user-interface thread and outlives the threads that post.
  explicit QtUiQueue(QObject& context) : context_(context) {}
  void Post(std::function<void()> task) override {
    QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection);
  }

 private:
  QObject& context_;
};

}  // namespace tolvaren
