#include "readers/kestMetafilePlayer.h"

#include "readers/kestDibDecoder.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <queue>
#include <vector>

namespace {

// Record functions played here.
constexpr quint16 kEof = 0x0000;
constexpr quint16 kSetPolyFillMode = 0x0106;
constexpr quint16 kSelectObject = 0x012D;
constexpr quint16 kDeleteObject = 0x01F0;
constexpr quint16 kSetWindowOrg = 0x020B;
constexpr quint16 kSetWindowExt = 0x020C;
constexpr quint16 kLineTo = 0x0213;
constexpr quint16 kMoveTo = 0x0214;
constexpr quint16 kCreatePenIndirect = 0x02FA;
constexpr quint16 kCreateBrushIndirect = 0x02FC;
constexpr quint16 kPolygon = 0x0324;
constexpr quint16 kPolyline = 0x0325;
constexpr quint16 kEllipse = 0x0418;
constexpr quint16 kRectangle = 0x041B;
constexpr quint16 kPolyPolygon = 0x0538;
constexpr quint16 kDibStretchBlt = 0x0B41;
constexpr quint16 kStretchDib = 0x0F43;
// Records that create objects this player does not draw with; they still take
// a slot in the object table, so later indices stay right.
constexpr quint16 kOtherObjectRecords[] = {0x00F7, 0x0142, 0x01F9, 0x02FB, 0x06FF};

// The parameters of one record, each read only when the record holds it.
struct Params
{
    const char* data;
    qint64 words;

    bool Has(qint64 n) const { return n >= 0 && n <= words; }
    qint16 S(qint64 i) const { return qFromLittleEndian<qint16>(data + 2 * i); }
    quint16 U(qint64 i) const { return qFromLittleEndian<quint16>(data + 2 * i); }
    quint32 D(qint64 i) const { return qFromLittleEndian<quint32>(data + 2 * i); }
    QByteArray Tail(qint64 i) const { return QByteArray(data + 2 * i, 2 * (words - i)); }
};

QColor FromColorRef(quint32 ref)
{
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

struct GdiObject
{
    enum Kind { pen, brush, other } kind = other;
    QPen qpen;
    QBrush qbrush;
};

QPen MakePen(const Params& p)
{
    // Style, width as a point (x used), colour.
    const quint16 style = p.U(0) & 0x000F;
    QPen pen(FromColorRef(p.D(3)));
    pen.setWidth(p.S(1) > 0 ? p.S(1) : 0);
    switch (style) {
    case 1:
        pen.setStyle(Qt::DashLine);
        break;
    case 2:
        pen.setStyle(Qt::DotLine);
        break;
    case 3:
        pen.setStyle(Qt::DashDotLine);
        break;
    case 4:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    case 5:
        pen.setStyle(Qt::NoPen);
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    return pen;
}

QBrush MakeBrush(const Params& p)
{
    const quint16 style = p.U(0);
    const QColor colour = FromColorRef(p.D(1));
    if (style == 1) // hollow
        return QBrush(Qt::NoBrush);
    if (style == 2) {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        const quint16 hatch = p.U(3);
        return QBrush(colour, hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
    }
    return QBrush(colour);
}

// Points follow a count: x then y per point.
QPolygon ReadPoints(const Params& p, qint64 first, qint64 count)
{
    QPolygon polygon;
    polygon.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        polygon << QPoint(p.S(first + 2 * i), p.S(first + 2 * i + 1));
    return polygon;
}

// The rectangle an origin and signed extents cover: a negative extent reaches
// back from the origin.
QRect Spanned(int x, int y, int w, int h)
{
    return QRect(std::min(x, x + w), std::min(y, y + h), std::abs(w), std::abs(h));
}

// The part of the bitmap a stretch record names, stretched onto the
// destination. A source rectangle may reach past the bitmap: only the part
// that lies on it is drawn, so the record's numbers never size an allocation.
void DrawStretched(QPainter& painter, const QByteArray& dib, int srcX, int srcY, int srcW, int srcH,
                   int dstX, int dstY, int dstW, int dstH)
{
    if (srcW == 0 || srcH == 0 || dstW == 0 || dstH == 0)
        return;
    QImage image;
    kestDibDecoder::Header header;
    if (kestDibDecoder::ReadHeader(dib, header) != kestDibDecoder::ok ||
        kestDibDecoder::Decode(dib, image) != kestDibDecoder::ok)
        return;
    // A bottom-up bitmap counts source rows from its lower edge.
    const int top = header.topDown ? srcY : image.height() - srcY - srcH;
    QRect source = Spanned(srcX, top, srcW, srcH);
    // Opposite signs of source and destination extents mirror the picture.
    const bool flipX = (srcW < 0) != (dstW < 0);
    const bool flipY = (srcH < 0) != (dstH < 0);
    if (flipX || flipY) {
        image = image.mirrored(flipX, flipY);
        if (flipX)
            source.moveLeft(image.width() - source.x() - source.width());
        if (flipY)
            source.moveTop(image.height() - source.y() - source.height());
    }
    const QRectF onImage = QRectF(source) & QRectF(image.rect());
    if (onImage.isEmpty())
        return;
    const QRectF destination(Spanned(dstX, dstY, dstW, dstH));
    const double sx = destination.width() / source.width();
    const double sy = destination.height() / source.height();
    const QRectF target(destination.x() + (onImage.x() - source.x()) * sx,
                        destination.y() + (onImage.y() - source.y()) * sy, onImage.width() * sx,
                        onImage.height() * sy);
    painter.drawImage(target, image, onImage);
}

class Player
{
public:
    Player(QPainter& painter, const QRect& target, int objectCount)
        : m_painter(painter), m_target(target), m_base(painter.transform()), m_objects(objectCount)
    {
        m_painter.setPen(QPen(Qt::black, 0));
        m_painter.setBrush(Qt::white);
        UpdateMapping();
    }

    void Record(quint16 function, const Params& p)
    {
        switch (function) {
        case kSetWindowOrg:
            if (p.Has(2)) {
                m_org = QPoint(p.S(1), p.S(0));
                UpdateMapping();
            }
            break;
        case kSetWindowExt:
            if (p.Has(2)) {
                m_ext = QSize(p.S(1), p.S(0));
                UpdateMapping();
            }
            break;
        case kSetPolyFillMode:
            if (p.Has(1))
                m_fill = p.U(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            break;
        case kMoveTo:
            if (p.Has(2))
                m_position = QPoint(p.S(1), p.S(0));
            break;
        case kLineTo:
            if (p.Has(2)) {
                const QPoint to(p.S(1), p.S(0));
                m_painter.drawLine(m_position, to);
                m_position = to;
            }
            break;
        case kRectangle:
            if (p.Has(4))
                m_painter.drawRect(QRect(QPoint(p.S(3), p.S(2)), QPoint(p.S(1) - 1, p.S(0) - 1)));
            break;
        case kEllipse:
            if (p.Has(4))
                m_painter.drawEllipse(QRect(QPoint(p.S(3), p.S(2)), QPoint(p.S(1) - 1, p.S(0) - 1)));
            break;
        case kPolygon:
        case kPolyline:
            if (p.Has(1)) {
                const qint64 count = p.S(0);
                if (count < 0 || !p.Has(1 + 2 * count))
                    break;
                const QPolygon points = ReadPoints(p, 1, count);
                if (function == kPolygon)
                    m_painter.drawPolygon(points, m_fill);
                else
                    m_painter.drawPolyline(points);
            }
            break;
        case kPolyPolygon:
            PolyPolygon(p);
            break;
        case kCreatePenIndirect:
            if (p.Has(5))
                Create({GdiObject::pen, MakePen(p), QBrush()});
            break;
        case kCreateBrushIndirect:
            if (p.Has(4))
                Create({GdiObject::brush, QPen(), MakeBrush(p)});
            break;
        case kSelectObject:
            if (p.Has(1) && size_t(p.U(0)) < m_objects.size() && m_objects[p.U(0)]) {
                const GdiObject& object = *m_objects[p.U(0)];
                if (object.kind == GdiObject::pen)
                    m_painter.setPen(object.qpen);
                else if (object.kind == GdiObject::brush)
                    m_painter.setBrush(object.qbrush);
            }
            break;
        case kDeleteObject:
            if (p.Has(1))
                Delete(p.U(0));
            break;
        case kStretchDib:
            // Raster operation (2 words), colour usage, then source and destination.
            if (p.Has(11))
                DrawStretched(m_painter, p.Tail(11), p.S(6), p.S(5), p.S(4), p.S(3), p.S(10), p.S(9), p.S(8),
                              p.S(7));
            break;
        case kDibStretchBlt:
            // Without a bitmap the record is a pattern fill of fourteen words, which is not drawn.
            if (p.Has(11) && p.words != 11)
                DrawStretched(m_painter, p.Tail(10), p.S(5), p.S(4), p.S(3), p.S(2), p.S(9), p.S(8), p.S(7),
                              p.S(6));
            break;
        default:
            for (quint16 other : kOtherObjectRecords)
                if (function == other)
                    Create({GdiObject::other, QPen(), QBrush()});
            break;
        }
    }

private:
    void UpdateMapping()
    {
        QTransform mapping = m_base;
        mapping.translate(m_target.x(), m_target.y());
        if (m_ext.width() != 0 && m_ext.height() != 0)
            mapping.scale(double(m_target.width()) / m_ext.width(), double(m_target.height()) / m_ext.height());
        mapping.translate(-m_org.x(), -m_org.y());
        m_painter.setTransform(mapping);
    }

    // A new object takes the lowest free slot; with none free it is dropped.
    // The slots below the high-water mark that were freed are kept in order,
    // so a table of 65,535 slots costs no search per object.
    void Create(GdiObject object)
    {
        size_t slot = 0;
        if (!m_freed.empty()) {
            slot = m_freed.top();
            m_freed.pop();
        } else if (m_highWater < m_objects.size()) {
            slot = m_highWater++;
        } else {
            return;
        }
        m_objects[slot] = std::move(object);
    }

    void Delete(size_t slot)
    {
        if (slot < m_objects.size() && m_objects[slot]) {
            m_objects[slot].reset();
            m_freed.push(slot);
        }
    }

    void PolyPolygon(const Params& p)
    {
        if (!p.Has(1))
            return;
        const qint64 polygons = p.U(0);
        if (!p.Has(1 + polygons))
            return;
        qint64 next = 1 + polygons;
        QPainterPath path;
        path.setFillRule(m_fill);
        for (qint64 i = 0; i < polygons; ++i) {
            const qint64 count = p.U(1 + i);
            if (!p.Has(next + 2 * count))
                return;
            path.addPolygon(ReadPoints(p, next, count));
            path.closeSubpath();
            next += 2 * count;
        }
        m_painter.drawPath(path);
    }

    QPainter& m_painter;
    QRect m_target;
    QTransform m_base;
    std::vector<std::optional<GdiObject>> m_objects;
    size_t m_highWater = 0; // slots from here on were never taken
    std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>> m_freed;
    QPoint m_org;
    QSize m_ext{0, 0}; // none set: logical units are pixels
    QPoint m_position;
    Qt::FillRule m_fill = Qt::OddEvenFill;
};

// With the sanitizers GCC follows the empty array's one byte into the reads
// of the record walk and warns where it is inlined, though the walk reads
// only inside what the size allows.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
// Walks the records: calls visit(function, params) for each up to the end.
template <typename Visit> bool WalkRecords(const QByteArray& bits, Visit&& visit)
{
    const qint64 size = bits.size();
    qint64 offset = kestMetafilePlayer::kHeaderSize;
    while (offset < size) {
        if (size - offset < 6)
            return false;
        const qint64 words = qFromLittleEndian<quint32>(bits.constData() + offset);
        const quint16 function = qFromLittleEndian<quint16>(bits.constData() + offset + 4);
        if (words < 3 || words > (size - offset) / 2)
            return false;
        if (function == kEof)
            return true;
        visit(function, Params{bits.constData() + offset + 6, words - 3});
        offset += 2 * words;
    }
    return true;
}

} // namespace

bool kestMetafilePlayer::IsMetafile(const QByteArray& bits)
{
    if (bits.size() < kHeaderSize)
        return false;
    const char* h = bits.constData();
    const quint16 type = qFromLittleEndian<quint16>(h);
    const quint16 headerWords = qFromLittleEndian<quint16>(h + 2);
    const quint16 version = qFromLittleEndian<quint16>(h + 4);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        return false;
    return WalkRecords(bits, [](quint16, const Params&) {});
}

bool kestMetafilePlayer::Play(const QByteArray& bits, QPainter& painter, const QRect& target)
{
    if (!IsMetafile(bits))
        return false;
    const quint16 objectCount = qFromLittleEndian<quint16>(bits.constData() + 10);
    painter.save();
    Player player(painter, target, objectCount);
    WalkRecords(bits, [&](quint16 function, const Params& p) { player.Record(function, p); });
    painter.restore();
    return true;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
