// The level picker's rows: its sections and headers, the search that
// narrows only groups and students, the environment's own name and where
// a mark may show.
#include "admin/access/policy_target_rows.h"

#include <gtest/gtest.h>

#include <QVariantMap>

namespace corvane::app::admin {
namespace {

QString keyText(const char* key) { return QString::fromUtf8(key); }

// The rows as "#HEADER" and "id" lines.
QStringList shape(const QVariantList& rows) {
  QStringList out;
  for (const auto& row : rows) {
    const auto map = row.toMap();
    out << (map.value("header").toBool() ? "#" + map.value("title").toString() : map.value("id").toString());
  }
  return out;
}

const std::vector<PolicyTargetEntry> kLevels{
    {"tenant:lokaal", "Lokale omgeving", "tenant", true},
    {"school:s1", "De Linde", "school", true},
    {"groep:g1", "Groep 9B", "groep", true},
    {"groep:g2", "Groep Één", "groep", false},
    {"leerling:p1", "Piet Jansen", "leerling", false},
    {"anders:x", "Groep 9B", "anders", true},
};

TEST(PolicyTargetRows, SectionsFollowTheSearchOfGroupsAndStudentsOnly) {
  struct Case {
    const char* typed;
    bool includeTenant;
    QStringList rows;
  };
  const QString env = "#ADMIN.POLICY_COMMON.ENVIRONMENT";
  const QString groups = "#ADMIN.POLICY_COMMON.GROUPS";
  const QString students = "#ADMIN.POLICY_COMMON.STUDENTS";
  const Case cases[] = {
      {"", true, {env, "tenant:lokaal", "school:s1", groups, "groep:g1", "groep:g2", students, "leerling:p1"}},
      {"   ", true, {env, "tenant:lokaal", "school:s1", groups, "groep:g1", "groep:g2", students, "leerling:p1"}},
      // Case ignored, spaces and tabs around the text too.
      {" \t9b\u00a0", true, {env, "tenant:lokaal", "school:s1", groups, "groep:g1"}},
      // A line break is part of the text; nothing holds it.
      {"9b\n", true, {env, "tenant:lokaal", "school:s1"}},
      // Accents count.
      {"een", true, {env, "tenant:lokaal", "school:s1"}},
      {"ÉÉN", true, {env, "tenant:lokaal", "school:s1", groups, "groep:g2"}},
      {"piet", false, {"#ADMIN.POLICY_COMMON.SCHOOL", "tenant:lokaal", "school:s1", students, "leerling:p1"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shape(policyTargetRows(kLevels, QString::fromUtf8(c.typed), c.includeTenant, keyText)), c.rows)
        << c.typed << " | " << shape(policyTargetRows(kLevels, QString::fromUtf8(c.typed), c.includeTenant, keyText)).join(" ").toStdString();
}

TEST(PolicyTargetRows, TheEnvironmentIsNamedAsSuchAndOnlyGroupsAndStudentsAreMarked) {
  const auto rows = policyTargetRows(kLevels, "", true, keyText);
  std::map<QString, QVariantMap> byID;
  for (const auto& row : rows) byID[row.toMap().value("id").toString()] = row.toMap();
  EXPECT_EQ(byID["tenant:lokaal"].value("title").toString(), "ADMIN.POLICY_COMMON.ENVIRONMENT");
  EXPECT_EQ(byID["school:s1"].value("title").toString(), "De Linde");
  EXPECT_FALSE(byID["tenant:lokaal"].value("marked").toBool());
  EXPECT_FALSE(byID["school:s1"].value("marked").toBool());
  EXPECT_TRUE(byID["groep:g1"].value("marked").toBool());
  EXPECT_FALSE(byID["groep:g2"].value("marked").toBool());
  // No levels: the first header alone.
  EXPECT_EQ(shape(policyTargetRows({}, "", true, keyText)), QStringList{"#ADMIN.POLICY_COMMON.ENVIRONMENT"});
}

}  // namespace
}  // namespace corvane::app::admin
