/*
 * Turns the pages of a store into one file in the destination folder, then records that file.
 * AllegaPagine settles the name and writes a BMP, a JPEG or a PDF; for the PDF each page is first
 * brought to a JPEG that can be embedded, unchanged where possible and re-encoded on up to four
 * threads otherwise, and CreaPDFdaJPG lays the results out. RegistraAllegato works on the path
 * that was written, so it comes after a successful AllegaPagine, and it writes the fingerprint and
 * the log row together. The store's own files are only read.
 */
#include "core/scanning/AllegaPagine.h"

#include "core/database/DataAccess.h"
#include "core/files/DocumentiRecord.h"
#include "core/files/FileFingerprint.h"
#include "core/imaging/DIBSection.h"
#include "core/imaging/ImageInfo.h"
#include "core/imaging/PdfWriter.h"
#include "core/imaging/SaveJPG.h"
#include "core/register/VisibilitaSalvataggio.h"
#include "core/scanning/PageStore.h"
#include "core/signin/LogOperazioni.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

using namespace vlt::imaging;

namespace vlt::scanning {

namespace {

// Only the last suffix is split off: "a.b.pdf" gives "a.b" and ".pdf", so a number added to the
// name lands before the extension.
QString nomeLibero(const QString &cartella, const QString &nome) {
    const QFileInfo info(nome);
    return NomeFileLibero(cartella, info.completeBaseName(), QLatin1Char('.') + info.suffix());
}

bool scriviJpeg(const QImage &immagine, const QString &nomePagina, const QString &destinazione, int qualita,
                ImagingMessages *messages) {
    if (immagine.isNull()) {
        if (messages)
            messages->append(standardError(QStringLiteral("SaveJPG"), 26001, nomePagina));
        return false;
    }
    cDIBSection dib;
    dib.CreateFromPicture(immagine, messages);
    return SaveJPG(dib, destinazione, qualita, messages);
}

// True when the JPEG's frame is Huffman-coded (baseline, extended or
// progressive), the kinds a PDF reader decodes; an arithmetic-coded one is not.
bool framePerPdf(const QByteArray &b) {
    // Past the end this gives -1, which equals no marker byte, so a cut file fails the tests
    // instead of being read out of bounds.
    const auto byte = [&](qsizetype i) { return i < b.size() ? int(std::uint8_t(b[i])) : -1; };
    // The first two bytes are the start marker, which carries no length.
    qsizetype i = 2;
    while (i + 3 < b.size()) {
        if (byte(i) != 0xFF)
            return false;
        const int m = byte(i + 1);
        if (m == 0xFF) {
            ++i; // fill byte
            continue;
        }
        // C4, C8 and CC lie in the range of the frame markers but are not frames. Of the real
        // ones, C0 to C3 and C5 to C7 are Huffman-coded; C9 and above are arithmetic-coded and
        // give false.
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
            return m <= 0xC3 || (m >= 0xC5 && m <= 0xC7);
        if (m == 0xDA || m == 0xD9)
            return false; // the scan began with no frame
        // The length counts its own two bytes but not the marker's two: length bytes 00 10 mean
        // 16, so i moves on by 18.
        i += 2 + (byte(i + 2) << 8 | byte(i + 3));
    }
    return false;
}

// The bytes a page's JPEG puts into the PDF as they are: a whole, upright,
// Huffman-coded JPEG, 8-bit grey or colour, whatever the page's file is
// named, up to its end marker. Empty for any other page, which is converted
// once.
QByteArray jpegDaIncorporare(const QString &pagina) {
    QImageReader reader(pagina);
    // The format is read from the content, not the name. A page with an orientation tag is left to
    // conversion, which applies the turn to the pixels; its raw bytes would lie in the PDF
    // unturned.
    if (reader.format() != "jpeg" || reader.transformation() != QImageIOHandler::TransformationNone)
        return {};
    QFile f(pagina);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    const qint64 fine = JpegEndOffset(bytes);
    // Also catches the negative offset that stands for a missing end marker, which must not reach
    // truncate.
    if (fine < 250)
        return {};
    bytes.truncate(fine);
    if (!framePerPdf(bytes))
        return {};
    InformazioniImmagine info;
    ReadImageInfo(pagina, info);
    // A 32-bit picture, for example, is refused here and goes through conversion.
    if (info.LarghezzaImmagine <= 0 || (info.BitPerPixelImmagine != 8 && info.BitPerPixelImmagine != 24))
        return {};
    return bytes;
}

bool bitmap(const QString &pagina) {
    return QImageReader(pagina).format() == "bmp";
}

// A BMP page is copied as it is; another page is converted, so the file is
// what its name says.
bool scriviBmp(const QString &pagina, const QString &destinazione) {
    // The data goes to a temporary file that takes the final name only at commit, so an early
    // return leaves nothing under destinazione.
    QSaveFile out(destinazione);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (bitmap(pagina)) {
        QFile in(pagina);
        if (!in.open(QIODevice::ReadOnly) || out.write(in.readAll()) != in.size())
            return false;
    } else {
        const QImage immagine = ReadPagePicture(pagina);
        if (immagine.isNull() || !QImageWriter(&out, "bmp").write(immagine))
            return false;
    }
    return out.commit();
}

bool scriviFile(const QString &percorso, const QByteArray &dati) {
    QSaveFile out(percorso);
    return out.open(QIODevice::WriteOnly) && out.write(dati) == dati.size() && out.commit();
}

// The one message of a page that cannot be written: the pages stay for another try.
ImagingMessage paginaNonScritta(int indice) {
    QString testo = LeggiStringaLingua(QStringLiteral("VS25"));
    // Indexes count from 0, the message from 1: index 0 is shown as page 1.
    testo.replace(QLatin1String("[N]"), QString::number(indice + 1));
    return {testo, LeggiStringaLingua(QStringLiteral("0024")), true};
}

// Width in cm of a page as the store's file tells it, at most 21.
double larghezzaPagina(const QString &pagina) {
    InformazioniImmagine info;
    if (bitmap(pagina))
        BitmapInformation(pagina, info);
    if (info.LarghezzaImmagine <= 0) // no resolution stated: never the previous page's size
        ReadImageInfo(pagina, info);
    // A picture its orientation tag turns a quarter shows its height across.
    if (QImageReader(pagina).transformation() & QImageIOHandler::TransformationRotate90)
        return qMin(info.AltezzaImmagine, 21.0);
    // A page 21.59 cm wide is brought down to 21; a narrower one keeps its width.
    return qMin(info.LarghezzaImmagine, 21.0);
}

} // namespace

bool CreaPDFdaJPG(const QStringList &pagine, const QStringList &jpeg, const QString &percorso,
                  const TimbroPdf &timbro, const QString &cartellaProgramma, ImagingMessages *messages,
                  int *paginaFallita) {
    // Set before any work, so the caller can tell a failed page from a failure of the document as
    // a whole.
    if (paginaFallita)
        *paginaFallita = -1;
    tqvPDF pdf;
    pdf.PDFPathConfiguration(cartellaProgramma);
    pdf.PDFInit();
    pdf.PDFFileName(percorso);
    pdf.PDFSetLayoutMode(0);
    pdf.PDFFormatPage(0);
    pdf.PDFOrientation(1);
    pdf.PDFSetUnit(2);
    pdf.PDFSetZoomMode(2);
    pdf.PDFUseOutlines(true);
    pdf.PDFView(false);
    pdf.PDFBeginDoc();
    pdf.PDFSetAlignement(0);
    pdf.PDFSetBorder(0);
    pdf.PDFSetLeftMargin(0);
    pdf.PDFSetTopMargin(0);
    pdf.PDFSetFill(true);
    for (int i = 0; i < jpeg.size(); ++i) {
        if (i > 0) {
            pdf.PDFEndPage();
            pdf.PDFNewPage();
        }
        // pagine and jpeg run in parallel: the size comes from the store's file, which still has
        // its resolution and orientation, the picture from its JPEG form.
        double larghezza = larghezzaPagina(pagine.value(i));
        // The writer sets the height from the picture; if it is still 0 after PDFImage, nothing
        // was drawn.
        double altezza = 0;
        pdf.PDFImage(jpeg.at(i), 0, 0, larghezza, altezza);
        if (altezza <= 0) { // the writer took no picture: never a blank page in its place
            if (paginaFallita)
                *paginaFallita = i;
            if (messages)
                messages->append(pdf.messages());
            // The document is closed before the removal, so that nothing written by closing it
            // stays behind.
            pdf.PDFEndDoc();
            QFile::remove(percorso);
            return false;
        }
        if (i == 0 && timbro.attivo) {
            // The label's place over the page view maps onto 21 x 29 cm of the page.
            double x0 = timbro.relX * 21;
            // relX 0.5 and relY 0.1 put the label's corner at 10.5 cm from the left and 2.9 cm
            // from the top.
            double y0 = timbro.relY * 29;
            double w = timbro.numeroClassificato ? 5 : 0, h = timbro.numeroClassificato ? 1.5 : 0;
            pdf.PDFImage(QDir(cartellaProgramma).filePath(QStringLiteral("sfondo.jpg")), x0, y0, w, h);
            const QStringList righe{timbro.riga1, timbro.riga2, timbro.riga3};
            for (int r = 0; r < righe.size(); ++r) {
                // An empty line still uses up its place, because y depends on r: the three lines
                // start 0.4, 0.9 and 1.4 cm below the label's top.
                if (righe.at(r).isEmpty())
                    continue;
                double x = x0 + 0.1, y = y0 + 0.4 + 0.5 * r;
                pdf.PDFTextOut(righe.at(r), x, y);
            }
        }
    }
    pdf.PDFEndPage();
    const bool ok = pdf.PDFEndDoc();
    if (messages)
        messages->append(pdf.messages());
    return ok && QFileInfo::exists(percorso);
}

EsitoAllegaPagine AllegaPagine(const PageStore &pagine, int paginaSelezionata, FormatoAllegato formato,
                               const QString &nome, const TimbroPdf &timbro, const ContestoAllegato &c) {
    EsitoAllegaPagine esito;
    // With no pages the result is a plain failure: ok is false, and both path and messages are
    // empty.
    if (pagine.isEmpty())
        return esito;
    const QString finale = nomeLibero(c.cartellaDestinazione, nome);
    esito.percorso = QDir(c.cartellaDestinazione).filePath(finale);
    switch (formato) {
    case FormatoAllegato::BMP:
        esito.ok = scriviBmp(pagine.path(0), esito.percorso);
        // The message names the page only when the page itself cannot be read; when the
        // destination could not be written, the result carries no message.
        if (!esito.ok && ReadPagePicture(pagine.path(0)).isNull())
            esito.messages = {paginaNonScritta(0)};
        break;
    case FormatoAllegato::JPEG: {
        // A selection outside the list is drawn to the nearest page: of 3 pages, -1 gives index 0
        // and 5 gives index 2.
        const int i = qBound(0, paginaSelezionata, pagine.count() - 1);
        const QImage immagine = pagine.picture(i);
        if (immagine.isNull())
            esito.messages = {paginaNonScritta(i)};
        else
            esito.ok = scriviJpeg(immagine, pagine.pages().at(i), esito.percorso, 80, &esito.messages);
        break;
    }
    case FormatoAllegato::PDF: {
        // The converted pages go to the private work folder, never beside the entry's documents.
        QDir().mkpath(c.cartellaLavoro);
        QStringList store, jpeg, temporanei;
        QList<int> daConvertire;
        int paginaFallita = -1;
        // The loop stops at the first copy that cannot be written. store and jpeg are then shorter
        // than the page count, but no PDF is made from them.
        for (int i = 0; i < pagine.count() && paginaFallita < 0; ++i) {
            const QString pagina = pagine.path(i);
            const QString copia = QDir(c.cartellaLavoro).filePath(QStringLiteral("pagina-%1.jpg").arg(i));
            store << pagina;
            // A scanner's JPEG goes in unchanged: a second generation would
            // lose detail, double the size and make grey pages colour. The
            // writer takes a file named as a JPEG that ends at its marker.
            const QByteArray dati = pagine.turned(i) ? QByteArray() : jpegDaIncorporare(pagina);
            // Also empty for a page turned in the store: the turn is not in its file, so the
            // picture has to be encoded again. The name goes into jpeg now, to keep the index in
            // step, and a worker writes the file later.
            if (dati.isEmpty()) {
                jpeg << copia;
                temporanei << copia;
                daConvertire << i;
            } else if ((pagina.endsWith(QLatin1String(".jpg")) || pagina.endsWith(QLatin1String(".jpeg"))) &&
                       dati.size() == QFileInfo(pagina).size()) {
                // Used in place only if nothing follows the end marker, that is, if the trimmed
                // bytes are as long as the file. The suffix test is case-sensitive, so "A.JPG"
                // takes the route of the copy below.
                jpeg << pagina;
            } else if (scriviFile(copia, dati)) {
                jpeg << copia;
                temporanei << copia;
            } else {
                paginaFallita = i;
            }
        }
        // The pages are converted side by side: each conversion has its own objects.
        const int insieme = qBound(1, QThread::idealThreadCount(), 4);
        QList<ImagingMessages> messaggi(daConvertire.size());
        // char and not bool: std::vector<bool> packs its elements into shared bytes, and two
        // workers marking neighbouring pages would then race.
        std::vector<char> illeggibili(daConvertire.size(), 0);
        // Each prossima++ hands out one k, so no two workers convert the same page or touch the
        // same slot of messaggi and illeggibili.
        std::atomic<int> prossima{0};
        // False from the start when a copy failed above: the workers then convert nothing and the
        // PDF is skipped.
        std::atomic<bool> riuscite{paginaFallita < 0};
        std::vector<std::thread> lavoratori;
        for (int t = 0; t < insieme && t < daConvertire.size(); ++t)
            lavoratori.emplace_back([&] {
                // After a failure the other workers finish the page in hand and take no more.
                for (int k = prossima++; k < daConvertire.size() && riuscite; k = prossima++) {
                    const int i = daConvertire.at(k);
                    const QImage immagine = pagine.picture(i);
                    if (immagine.isNull())
                        illeggibili[k] = 1;
                    if (immagine.isNull() ||
                        !scriviJpeg(immagine, pagine.pages().at(i), jpeg.at(i), 100, &messaggi[k]))
                        riuscite = false;
                }
            });
        // The lambdas hold references to the locals of this block, and the results may be read
        // only once all workers have ended.
        for (std::thread &l : lavoratori)
            l.join();
        for (const ImagingMessages &m : std::as_const(messaggi))
            esito.messages.append(m);
        // The lowest marked page is reported, whichever worker came upon its page first. A page
        // that was read but could not be encoded is not marked; its converter messages are kept
        // instead.
        for (int k = 0; k < daConvertire.size() && paginaFallita < 0; ++k)
            if (illeggibili[k])
                paginaFallita = daConvertire.at(k);
        esito.ok = riuscite;
        if (esito.ok)
            esito.ok = CreaPDFdaJPG(store, jpeg, esito.percorso, timbro, c.cartellaProgramma, &esito.messages,
                                    &paginaFallita);
        // The one message about the page replaces whatever was collected so far.
        if (paginaFallita >= 0)
            esito.messages = {paginaNonScritta(paginaFallita)};
        // Only after the PDF is finished, since the writer reads these copies. Pages used in place
        // are not in the list, so the store keeps them.
        for (const QString &t : std::as_const(temporanei))
            QFile::remove(t);
        break;
    }
    }
    if (!esito.ok)
        QFile::remove(esito.percorso);
    return esito;
}

QString TestoLogAllegato(const DatiRegistroAllegato &d) {
    QString t = LeggiStringaLingua(QStringLiteral("0872")) + QLatin1Char(' ') +
                LeggiStringaLingua(QStringLiteral("0873")) + QLatin1Char(' ') +
                (d.entrata ? LeggiStringaLingua(QStringLiteral("0103"))
                           : LeggiStringaLingua(QStringLiteral("0104"))) +
                QLatin1Char(' ') + LeggiStringaLingua(QStringLiteral("0108"));
    t.replace(QLatin1String("[D]"), d.DataProtocollo)
        .replace(QLatin1String("[F]"), d.nomeFile)
        .replace(QLatin1String("[P]"), d.NumProtocollo);
    // With a fingerprint the line ends in the fingerprint itself, with no full stop after it.
    if (d.registrazioneImpronta)
        return t + QLatin1String(". ") + LeggiStringaLingua(QStringLiteral("1883")) + QLatin1Char(' ') +
               d.impronta;
    return t + QLatin1Char('.');
}

EsitoRegistraAllegato RegistraAllegato(vlt::db::Connection &conn, const VoceAllegato &voce,
                                       const QString &percorso) {
    EsitoRegistraAllegato esito;
    DatiRegistroAllegato dati = voce.dati;
    // Taken from the path because the file may have been given another name than the one asked
    // for.
    dati.nomeFile = QFileInfo(percorso).fileName();
    if (dati.registrazioneImpronta) {
        esito.impronta = FingerPrintFile(percorso);
        dati.impronta = esito.impronta;
        // A fingerprint already shown is kept: the new one is still logged, but it is not written
        // over the entry's.
        esito.improntaNuova = voce.improntaMostrata.trimmed().isEmpty() && !esito.impronta.isEmpty();
    }
    // There is no entry row to update or log against yet; ok stays true and the caller gets the
    // fingerprint.
    if (voce.inInserimento)
        return esito;
    // Both in one turn, and neither once he may no longer see the entry.
    QString motivo;
    const EsitoScritturaRecord e = ScriviSeVisibile(
        conn, Stato().IDUtenteCorrente, TipoRecord::Protocollo, voce.IDProtocollo,
        [&] {
            // The update runs only for a new fingerprint, and if it fails the log row is not
            // attempted.
            return (!esito.improntaNuova ||
                    conn.exec(QStringLiteral("UPDATE Protocolli SET ImprontaSHA1 = ? WHERE IDProtocollo = ?"),
                              {esito.impronta, voce.IDProtocollo})) &&
                   ScriviOperazione(conn, TestoLogAllegato(dati), voce.IDProtocollo, 0, &motivo);
        },
        &motivo);
    esito.ok = e == EsitoScritturaRecord::Scritta;
    if (e == EsitoScritturaRecord::Rifiutata) {
        esito.rifiuto = motivo;
        // Nothing was written, so the caller must not show the fingerprint as the entry's own.
        esito.improntaNuova = false;
    } else if (!esito.ok) {
        MostraErrore(QStringLiteral("RegistraAllegato "), conn.lastNativeError(), motivo);
    }
    return esito;
}

} // namespace vlt::scanning
