#pragma once
// Runs a stretch of a test as another user, so that file permissions apply
// (root passes every permission check). Under root the process takes the
// user and group "nobody" (65534) with no supplementary groups, keeping root
// as its saved user to come back; under any other user nothing changes and
// the test's own rights apply. The test's folders must let that user in.

#include <QList>
#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

class OtherUser {
public:
    OtherUser() {
        if (::geteuid() != 0)
            return;
        m_groups.resize(::getgroups(0, nullptr));
        ::getgroups(int(m_groups.size()), m_groups.data());
        m_active = ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, 0) == 0 &&
                   ::setresuid(kNobody, kNobody, 0) == 0;
    }
    ~OtherUser() {
        if (::getuid() == kNobody) {
            [[maybe_unused]] int a = ::setresuid(0, 0, 0);
            [[maybe_unused]] int b = ::setresgid(0, 0, 0);
            ::setgroups(m_groups.size(), m_groups.data());
        }
    }
    OtherUser(const OtherUser &) = delete;
    OtherUser &operator=(const OtherUser &) = delete;
    // False when the switch was asked for and failed.
    bool ok() const { return ::geteuid() != 0 || m_active; }

private:
    static constexpr uid_t kNobody = 65534;
    QList<gid_t> m_groups;
    bool m_active = false;
};
