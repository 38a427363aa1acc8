/*
 * Downloads a site's icon with libcurl, blocking the calling thread. downloadFavicon tries the
 * endpoint first and, when that gives no image, reads the home page, collects the icons its link
 * tags declare and tries the first of them. Each download runs one transfer on handles of its own,
 * while receive judges the response and limits the body as it arrives. The session's cancellation
 * knows the multi handle during the transfer, so another thread can wake and end it.
 */
#include "browserdata/SiteIconDownload.h"

#include "browserdata/BrowserInfoProvider.h"

#include <QSet>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

const char* const secureProtocol = "https";
const QByteArray htmlType = "text/html";
constexpr long okStatus = 200;
// Transfers slower than a byte a second for the request time-out are given up.
constexpr long lowestSpeed = 1;
// The longest a transfer waits for its sockets before looking again; curl wakes it sooner
// for its own time limits, and a cancellation wakes it at once.
constexpr int pollMilliseconds = 1000;

// What receive and download share over one transfer; curl holds a pointer to it, so it must
// outlive the transfer. checked means the response has been judged, refused that the body must not
// be used, and cut that a page was stopped at its limit and what was read still counts.
struct Transfer {
    CURL* curl = nullptr;
    bool html = false;
    qsizetype limit = 0;
    QByteArray body;
    bool checked = false;
    bool refused = false;
    bool cut = false;
};

// Status, type and announced length, looked at when the body begins to arrive.
bool acceptsResponse(const Transfer& transfer)
{
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != okStatus)
        return false;
    if (transfer.html) {
        const char* type = nullptr;
        curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_TYPE, &type);
        // The type is compared without parameters or case: "Text/HTML; charset=utf-8" passes, a
        // missing type does not.
        return type && QByteArray(type).split(';').front().trimmed().toLower() == htmlType;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // An unknown length is -1 and passes here; receive then holds the body to the limit. A length
    // equal to the limit is accepted.
    return length < curl_off_t(transfer.limit) + 1;
}

// Curl calls this once for each piece of the body. Taking fewer bytes than offered makes curl end
// the transfer with CURLE_WRITE_ERROR, which is how the zero returns below stop it.
size_t receive(char* data, size_t size, size_t count, void* user)
{
    Transfer& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (!transfer.checked) {
        transfer.checked = true;
        transfer.refused = !acceptsResponse(transfer);
    }
    if (transfer.refused)
        return 0;
    // With a limit of 100 and 90 bytes held, a piece of 20 gives a page its last 10 bytes and
    // refuses an icon; a piece of 10 still fits either.
    const qsizetype room = transfer.limit - transfer.body.size();
    if (qsizetype(bytes) > room) {
        // A page is read up to the limit; an icon past it is no icon.
        transfer.body.append(data, transfer.html ? room : 0);
        transfer.cut = transfer.html;
        transfer.refused = !transfer.html;
        return 0;
    }
    transfer.body.append(data, qsizetype(bytes));
    return bytes;
}

void initializeOnce()
{
    static std::once_flag once;
    // Several threads may download at once, and the flag lets one of them initialize curl while
    // the others wait.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Runs the multi handle's one transfer to its end, or until the cancellation. The transfer's
// result; an aborted one when it was cancelled or the handle failed.
CURLcode perform(CURLM* multi, DownloadCancellation& cancellation)
{
    // Registered before the transfer is driven, so that cancel can wake it; a cancellation that
    // came earlier is seen here.
    if (!cancellation.enter(multi))
        return CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    // The condition does all the work: drive the transfer, stop if it is finished or cancelled,
    // else wait for activity. A wakeup sent between the cancellation test and the poll still ends
    // that poll, so it is not lost.
    while (curl_multi_perform(multi, &running) == CURLM_OK && running > 0 && !cancellation.isCancelled()
           && curl_multi_poll(multi, nullptr, 0, pollMilliseconds, nullptr) == CURLM_OK) {
    }
    // Done before the caller frees the handle, since cancel wakes every handle still registered.
    cancellation.leave(multi);
    int queued = 0;
    // A transfer that finished just before a cancellation still gives its own result; without a
    // completion message it counts as aborted.
    while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE)
            return message->data.result;
    }
    return CURLE_ABORTED_BY_CALLBACK;
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

bool isWordCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Whether `name` stands at `at` (in any case) as a whole word.
bool wordAt(QStringView text, qsizetype at, QStringView name)
{
    // The character after the name decides: "links" is not the word "link", while a name at the
    // very end of the text counts.
    return text.mid(at, name.size()).compare(name, Qt::CaseInsensitive) == 0
        && (at + name.size() >= text.size() || !isWordCharacter(text[at + name.size()]));
}

// One pass that drops comments and script and style elements with their contents. A kind
// whose end was once not found is never looked for again, which keeps the pass linear.
QString withoutCommentsAndScripts(QStringView text)
{
    static const QString commentOpen = QStringLiteral("<!--");
    static const QString commentClose = QStringLiteral("-->");
    static const QStringList elements{QStringLiteral("script"), QStringLiteral("style")};
    QString kept;
    kept.reserve(text.size());
    // Each flag turns false when a search for its ending fails. Later searches would cover only a
    // smaller rest of the text, so they could not succeed either.
    bool commentsEnd = true;
    bool tagsEnd = true;
    QHash<QString, bool> elementsEnd{{elements[0], true}, {elements[1], true}};
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'<', at);
        if (open < 0)
            break;
        kept.append(text.mid(at, open - at));
        at = open;
        // Stays -1 when nothing is to be dropped; the bracket is then kept as text and the scan
        // moves on by one character.
        qsizetype end = -1;
        // In "a<!--b-->c" the opening is at 1 and the closing at 6, so the scan resumes at 9 and
        // "ac" is kept.
        if (commentsEnd && text.mid(open).startsWith(commentOpen)) {
            const qsizetype close = text.indexOf(commentClose, open + commentOpen.size());
            commentsEnd = close >= 0;
            end = commentsEnd ? close + commentClose.size() : -1;
        } else if (tagsEnd) {
            for (const QString& name : elements) {
                if (!elementsEnd[name] || !wordAt(text, open + 1, name))
                    continue;
                const qsizetype tagEnd = text.indexOf(u'>', open + 1 + name.size());
                tagsEnd = tagEnd >= 0;
                if (!tagsEnd)
                    break;
                const QString closing = QStringLiteral("</") + name;
                // Spaces are allowed before the closing bracket, so "</script >" ends the element;
                // "</scripts>" does not, and the search goes on behind it.
                for (qsizetype close = text.indexOf(closing, tagEnd + 1, Qt::CaseInsensitive); close >= 0;
                     close = text.indexOf(closing, close + 1, Qt::CaseInsensitive)) {
                    qsizetype after = close + closing.size();
                    while (after < text.size() && isSpace(text[after]))
                        ++after;
                    if (after < text.size() && text[after] == u'>') {
                        end = after + 1;
                        break;
                    }
                }
                elementsEnd[name] = end >= 0;
                break;
            }
        }
        if (end < 0) {
            kept.append(text[open]);
            at = open + 1;
        } else {
            at = end;
        }
    }
    // The rest after the last bracket, or the whole text when it has none.
    kept.append(text.mid(at));
    return kept;
}

// The rel and href of a link tag; a later one of a name replaces an earlier one.
QHash<QString, QString> linkAttributes(QStringView tag)
{
    static const QStringList names{QStringLiteral("rel"), QStringLiteral("href")};
    QHash<QString, QString> attributes;
    // Starts at 1 because each step looks at the character before it; the view begins with the
    // tag's opening bracket.
    qsizetype at = 1;
    while (at < tag.size()) {
        // A name counts only right after white space, so the end of "data-href" is not read as
        // href.
        if (!isSpace(tag[at - 1])) {
            ++at;
            continue;
        }
        const auto name = std::find_if(names.cbegin(), names.cend(), [&](const QString& candidate) {
            return tag.mid(at, candidate.size()).compare(candidate, Qt::CaseInsensitive) == 0;
        });
        if (name == names.cend()) {
            ++at;
            continue;
        }
        qsizetype position = at + name->size();
        while (position < tag.size() && isSpace(tag[position]))
            ++position;
        // The comparison above matches only the beginning of a word; requiring an equals sign next
        // rules out longer names such as "relation".
        if (position >= tag.size() || tag[position] != u'=') {
            ++at;
            continue;
        }
        ++position;
        while (position < tag.size() && isSpace(tag[position]))
            ++position;
        qsizetype valueEnd = -1;
        QStringView value;
        if (position < tag.size() && (tag[position] == u'"' || tag[position] == u'\'')) {
            const qsizetype close = tag.indexOf(tag[position], position + 1);
            if (close >= 0) {
                value = tag.mid(position + 1, close - position - 1);
                valueEnd = close + 1;
            }
        }
        // Handles an unquoted value, and also a quote that is not closed, which then becomes part
        // of the value. An empty unquoted value is ignored.
        if (valueEnd < 0) {
            qsizetype end = position;
            while (end < tag.size() && !isSpace(tag[end]) && tag[end] != u'>')
                ++end;
            if (end == position) {
                ++at;
                continue;
            }
            value = tag.mid(position, end - position);
            valueEnd = end;
        }
        attributes.insert(*name, value.toString());
        // Lands one past the character that follows the value, which the next step tests for white
        // space. In "<link rel=icon href=x>" the value ends at 14, the space, and the scan
        // continues at 15, the h of href.
        at = valueEnd + 1;
    }
    return attributes;
}

bool isIconRel(const QString& rel)
{
    // Whole words are compared: "Shortcut Icon" passes, "mask-icon" does not.
    const QStringList words = rel.toLower().simplified().split(u' ', Qt::SkipEmptyParts);
    return words.contains(QStringLiteral("icon")) || words.contains(QStringLiteral("apple-touch-icon"));
}

// The host must equal the home page's, so a subdomain is refused as well. The root path is the
// page itself, and "/favicon.ico" is the address a site's endpoint already stands for.
bool isSameSiteIcon(const QUrl& icon, const QUrl& home)
{
    return icon.scheme().toLower() == QLatin1String(secureProtocol)
        && icon.host().toLower() == home.host().toLower() && icon.userName().isEmpty() && icon.password().isEmpty()
        && (icon.port() == -1 || icon.port() == 443) && !icon.hasQuery() && !icon.hasFragment()
        && icon.path() != QStringLiteral("/") && icon.path() != QStringLiteral("/favicon.ico");
}

} // namespace

// Gives the whole body, or for a page possibly only its first part, and no value for any failure,
// refusal or cancellation.
std::optional<QByteArray> SiteIconDownload::download(const QUrl& url, const Session& session, bool html)
{
    initializeOnce();
    if (session.cancellation->isCancelled())
        return std::nullopt;
    // The owners release both handles on every return below.
    const std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), &curl_multi_cleanup);
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!multi || !curl)
        return std::nullopt;
    Transfer transfer;
    transfer.curl = curl.get();
    transfer.html = html;
    transfer.limit = html ? pageByteLimit : BrowserInfoProvider::faviconByteLimit;
    curl_slist* connectTo = nullptr;
    for (const QString& entry : session.connectTo)
        connectTo = curl_slist_append(connectTo, entry.toUtf8().constData());
    // Curl keeps the pointer to this list without copying it, so the list has to last through the
    // transfer.
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> connectToList(connectTo, &curl_slist_free_all);
    const QByteArray address = url.toEncoded();
    const QByteArray authorities = session.certificateAuthorities.toUtf8();
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    // Only HTTPS is spoken, and a redirect is an answer, never followed.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, secureProtocol);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, secureProtocol);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its time-outs, which do not suit a program with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, long(requestTimeoutSeconds));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, lowestSpeed);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, long(requestTimeoutSeconds));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, long(resourceTimeoutSeconds));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &receive);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    // Without a given file, curl's default certificate authorities apply.
    if (!authorities.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, authorities.constData());
    if (connectTo)
        curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo);
    if (curl_multi_add_handle(multi.get(), handle) != CURLM_OK)
        return std::nullopt;
    const CURLcode result = perform(multi.get(), *session.cancellation);
    // The easy handle is taken out of the multi handle before either of them is freed.
    curl_multi_remove_handle(multi.get(), handle);
    // The write error is the one receive caused on purpose at the page limit, so the part read is
    // a success.
    if (result == CURLE_WRITE_ERROR && transfer.cut)
        return transfer.body;
    if (result != CURLE_OK || transfer.refused)
        return std::nullopt;
    // An empty body never reached the check.
    if (!transfer.checked && !acceptsResponse(transfer))
        return std::nullopt;
    return transfer.body;
}

QList<QUrl> SiteIconDownload::declaredIcons(const QString& page, const QUrl& home)
{
    static const QString headEnd = QStringLiteral("</head>");
    static const QString link = QStringLiteral("link");
    // Comments and scripts go first, because their contents could include a head end or link tags
    // that are not markup.
    QString text = withoutCommentsAndScripts(QStringView(page).left(pageByteLimit));
    const qsizetype head = text.indexOf(headEnd);
    // Without a head end in lower case, all of the kept text is searched.
    if (head >= 0)
        text.truncate(head);
    QList<QUrl> icons;
    for (qsizetype open = text.indexOf(u'<'); open >= 0; open = text.indexOf(u'<', open + 1)) {
        if (!wordAt(text, open + 1, link))
            continue;
        const qsizetype close = text.indexOf(u'>', open + 1 + link.size());
        // With no closing bracket from here on, no later tag can be complete either.
        if (close < 0)
            break;
        const QHash<QString, QString> attributes = linkAttributes(QStringView(text).mid(open, close - open + 1));
        // Moved before the checks below, so that a tag they refuse is also skipped whole.
        open = close;
        const auto rel = attributes.constFind(QStringLiteral("rel"));
        const auto href = attributes.constFind(QStringLiteral("href"));
        if (rel == attributes.constEnd() || href == attributes.constEnd() || !isIconRel(*rel))
            continue;
        const QUrl reference(*href);
        if (!reference.isValid())
            continue;
        // Resolved before the site check, so relative references are completed from the home page
        // and full addresses are judged by their own host.
        const QUrl icon = home.resolved(reference);
        if (icon.isValid() && isSameSiteIcon(icon, home) && !icons.contains(icon))
            icons.append(icon);
    }
    return icons;
}

std::optional<QByteArray> SiteIconDownload::downloadFavicon(const QUrl& endpoint, const Session& session)
{
    const std::optional<QByteArray> icon = download(endpoint, session, false);
    // A successful answer is not enough, since a site may send something else under this address;
    // the bytes must decode as an image.
    if (icon && BrowserInfoProvider::faviconImage(*icon))
        return icon;
    const QUrl home = endpoint.resolved(QUrl(QStringLiteral("/")));
    if (!home.isValid())
        return std::nullopt;
    const std::optional<QByteArray> page = download(home, session, true);
    if (!page)
        return std::nullopt;
    const QList<QUrl> declared = declaredIcons(QString::fromUtf8(*page), home);
    // Bounds the requests for one site to the endpoint, the page and this many icons; a shorter
    // list is taken as it is. The first that decodes wins, in page order.
    for (const QUrl& url : declared.mid(0, declaredIconLimit)) {
        const std::optional<QByteArray> bytes = download(url, session, false);
        if (bytes && BrowserInfoProvider::faviconImage(*bytes))
            return bytes;
    }
    return std::nullopt;
}
