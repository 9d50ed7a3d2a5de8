// The signal connections a window keeps to what it follows: dropped
// together on reset and on destruction, and only those.

#include "ui/SignalSet.h"

#include <gtest/gtest.h>

namespace {

void rename(QObject& sender)
{
    sender.setObjectName(sender.objectName() + QLatin1Char('x'));
}

TEST(SignalSet, ResetSilencesEveryFormerSourceAndTheSetFillsAgain)
{
    QObject first, second, receiver;
    int heard = 0;
    SignalSet set;
    set.connect(&first, &QObject::objectNameChanged, &receiver, [&] { ++heard; });
    set.connect(&second, &QObject::objectNameChanged, &receiver, [&] { ++heard; });
    rename(first);
    rename(second);
    ASSERT_EQ(heard, 2);

    set.reset();
    EXPECT_TRUE(set.empty());
    rename(first);
    rename(second);
    EXPECT_EQ(heard, 2);

    // Following the next source.
    set.connect(&second, &QObject::objectNameChanged, &receiver, [&] { ++heard; });
    rename(first);
    rename(second);
    EXPECT_EQ(heard, 3);
}

TEST(SignalSet, DestructionDropsItsConnectionsAndNoOthers)
{
    QObject sender, receiver;
    int elsewhere = 0;
    int inSet = 0;
    QObject::connect(&sender, &QObject::objectNameChanged, &receiver, [&] { ++elsewhere; });
    {
        SignalSet set;
        set.connect(&sender, &QObject::objectNameChanged, &receiver, [&] { ++inSet; });
        set.connect(&sender, &QObject::objectNameChanged, &receiver, [&] { ++inSet; });
        EXPECT_EQ(set.size(), 2u);
    }
    rename(sender);
    EXPECT_EQ(inSet, 0);
    EXPECT_EQ(elsewhere, 1);
}

TEST(SignalSet, ASourceAlreadyGoneIsDroppedQuietly)
{
    // A replaced status record may be freed before its watcher moves on.
    QObject receiver;
    SignalSet set;
    {
        QObject sender;
        set.connect(&sender, &QObject::objectNameChanged, &receiver, [] {});
    }
    set.reset();
    EXPECT_TRUE(set.empty());
}

} // namespace
