#pragma once

#include <QObject>
#include <QString>

// The state every administration screen and editor shows of its operations
// in the frame (admin_operation_frame.h, admin_screen_support.h): reading,
// an operation running, the failure's message and the success's notice,
// declared once for all of them. A screen gives what it has by overriding
// the reads; what it lacks stays false or empty.
namespace corvane::app::admin {

// The state of a screen that tells every change of itself in changed().
class AdminScreenState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QString notice READ notice NOTIFY changed)

 public:
  ~AdminScreenState() override;

  virtual bool loading() const { return false; }
  virtual bool busy() const { return false; }
  virtual QString error() const { return {}; }
  virtual QString notice() const { return {}; }

 Q_SIGNALS:
  void changed();

 protected:
  using QObject::QObject;
};

// An editing screen or editor under AdminScreenState: whether the form
// holds unsaved changes, and whether it can be saved now.
class AdminFormState : public AdminScreenState {
  Q_OBJECT
  Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)

 public:
  ~AdminFormState() override;

  virtual bool dirty() const { return false; }
  virtual bool canSave() const { return false; }

 protected:
  using AdminScreenState::AdminScreenState;
};

// The state of a screen or editor that tells its parts' changes apart (its
// values, lists, report, sheets): the operations' state is told in
// stateChanged().
class AdminSplitScreenState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  Q_PROPERTY(QString error READ error NOTIFY stateChanged)
  Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)

 public:
  ~AdminSplitScreenState() override;

  virtual bool loading() const { return false; }
  virtual bool busy() const { return false; }
  virtual QString error() const { return {}; }
  virtual QString notice() const { return {}; }

 Q_SIGNALS:
  void stateChanged();

 protected:
  using QObject::QObject;
};

}  // namespace corvane::app::admin
