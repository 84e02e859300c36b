#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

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

// The state of a screen that lists records and edits one at a time in a
// sheet (the organisation forms, the policy levels): the list's load, told
// in rowsChanged(); the operations' busy flag, in busyChanged(); the open
// editor's title, unsaved changes, leave question, save button and failure,
// in editorChanged().
class AdminListEditorState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY rowsChanged)
  Q_PROPERTY(QString loadError READ loadError NOTIFY rowsChanged)
  Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY rowsChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool editorOpen READ editorOpen NOTIFY editorChanged)
  Q_PROPERTY(QString editorTitle READ editorTitle NOTIFY editorChanged)
  Q_PROPERTY(bool dirty READ dirty NOTIFY editorChanged)
  Q_PROPERTY(bool leaveAsked READ leaveAsked NOTIFY editorChanged)
  Q_PROPERTY(bool canSave READ canSave NOTIFY editorChanged)
  Q_PROPERTY(QString editorError READ editorError NOTIFY editorChanged)

 public:
  ~AdminListEditorState() override;

  virtual QVariantList rows() const = 0;
  virtual bool loading() const = 0;
  virtual QString loadError() const = 0;
  virtual bool showsEmpty() const = 0;
  virtual bool busy() const = 0;
  virtual bool editorOpen() const = 0;
  virtual QString editorTitle() const = 0;
  virtual bool dirty() const = 0;
  virtual bool leaveAsked() const = 0;
  virtual bool canSave() const = 0;
  virtual QString editorError() const = 0;

 Q_SIGNALS:
  void rowsChanged();
  void busyChanged();
  void editorChanged();

 protected:
  using QObject::QObject;
};

}  // namespace corvane::app::admin
