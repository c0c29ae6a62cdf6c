#pragma once
// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME into a test world for as
// long as it lives, so default folders, the autostart entry and the trash
// land there.

#include <QDir>
#include <QString>

class TestHome {
public:
    explicit TestHome(const QString &worldPath)
        : m_home(worldPath + QStringLiteral("/home")), m_oldHome(qgetenv("HOME")),
          m_oldXdg(qgetenv("XDG_CONFIG_HOME")), m_hadXdg(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
          m_oldData(qgetenv("XDG_DATA_HOME")), m_hadData(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
        QDir().mkpath(m_home);
        qputenv("HOME", m_home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (m_home + QStringLiteral("/.local/share")).toUtf8());
    }
    ~TestHome() {
        qputenv("HOME", m_oldHome);
        if (m_hadXdg)
            qputenv("XDG_CONFIG_HOME", m_oldXdg);
        else
            qunsetenv("XDG_CONFIG_HOME");
        if (m_hadData)
            qputenv("XDG_DATA_HOME", m_oldData);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    QString path() const { return m_home; }

private:
    QString m_home;
    QByteArray m_oldHome, m_oldXdg;
    bool m_hadXdg;
    QByteArray m_oldData;
    bool m_hadData;
};
