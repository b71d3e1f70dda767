#pragma once

#include "models/DescribedError.h"

#include <QString>

// A failure that carries the text a user is shown. Import and export failures live in the
// application's own domain with a numeric code; failures passed on from elsewhere (the file
// system) keep a domain naming where they came from.
class TindleError : public DescribedError {
public:
    static inline const QString applicationDomain = QStringLiteral("SQLiteTindle");

    TindleError(QString domain, int code, QString description)
        : m_domain(std::move(domain)), m_code(code), m_description(std::move(description))
    {
    }

    // An error of the application's own domain.
    TindleError(int code, QString description)
        : TindleError(applicationDomain, code, std::move(description))
    {
    }

    const QString &domain() const { return m_domain; }
    int code() const { return m_code; }
    QString description() const override { return m_description; }

    friend bool operator==(const TindleError &a, const TindleError &b)
    {
        return a.m_domain == b.m_domain && a.m_code == b.m_code
            && a.m_description == b.m_description;
    }

private:
    QString m_domain;
    int m_code = 0;
    QString m_description;
};
