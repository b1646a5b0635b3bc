<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AddFiles</name>
    <message>
        <source>You&apos;ve selected too many files to add.<byte value="xd"/><byte value="xd"/>Please try adding via the &quot;Add All&quot; button.</source>
        <translation>Sie haben zu viele Dateien zum Hinzufügen ausgewählt.<byte value="xd"/><byte value="xd"/>Bitte fügen Sie sie mit der Schaltfläche „Alle hinzufügen“ hinzu.</translation>
    </message>
    <message>
        <source>Add File(s) - Hold Ctrl to select multiple files</source>
        <translation>Datei(en) hinzufügen – Strg gedrückt halten, um mehrere auszuwählen</translation>
    </message>
    <message>
        <source>PDF Files (*.pdf)</source>
        <translation>PDF-Dateien (*.pdf)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>AddFolder</name>
    <message>
        <source>Enter file extension to load:<byte value="xd"/><byte value="xd"/>(* for all files, txt for all txt files, doc for all doc files, etc.)</source>
        <translation>Dateiendung der zu ladenden Dateien:<byte value="xd"/><byte value="xd"/>(* für alle Dateien, txt für alle txt-Dateien, doc für alle doc-Dateien usw.)</translation>
    </message>
    <message>
        <source>Please select folder:</source>
        <translation>Bitte wählen Sie einen Ordner:</translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>orvane: %1: does not exist or cannot be read; not added</source>
        <translation>orvane: %1: existiert nicht oder ist nicht lesbar; nicht hinzugefügt</translation>
    </message>
</context>
<context>
    <name>BatchConversion</name>
    <message>
        <source>%1 of %2 files converted</source>
        <translation>%1 von %2 Dateien umgewandelt</translation>
    </message>
    <message>
        <source>%1 converted</source>
        <translation>%1 umgewandelt</translation>
    </message>
    <message>
        <source>, %1 skipped</source>
        <translation>, %1 übersprungen</translation>
    </message>
    <message>
        <source>, %1 failed</source>
        <translation>, %1 fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>orvane: %1
Try &apos;orvane --help&apos; for more information.
</source>
        <translation>orvane: %1
„orvane --help“ gibt weitere Informationen.
</translation>
    </message>
    <message>
        <source>
Exit codes:
  0    every file converted or skipped, or no file to convert in the FOLDERs;
       --watch: ended by SIGINT (Ctrl+C), SIGTERM or SIGHUP
  1    some files failed or were left out (each is told);
       --watch: the watched folder went away or cannot be watched
  2    usage error, such as an unknown option or a missing FILE or FOLDER;
       nothing written
  129  stopped by SIGHUP; running converters ended, partial results removed
  130  stopped by SIGINT (Ctrl+C), likewise
  143  stopped by SIGTERM, likewise
</source>
        <translation>
Rückgabewerte:
  0    jede Datei umgewandelt oder übersprungen, oder keine Datei in den FOLDERs;
       --watch: beendet durch SIGINT (Strg+C), SIGTERM oder SIGHUP
  1    einige Dateien schlugen fehl oder wurden ausgelassen (jede wird genannt);
       --watch: der überwachte Ordner ist verschwunden oder nicht überwachbar
  2    Aufruffehler, etwa eine unbekannte Option oder ein fehlendes FILE oder FOLDER;
       nichts geschrieben
  129  durch SIGHUP beendet; laufende Umwandler beendet, Teilergebnisse entfernt
  130  durch SIGINT (Strg+C) beendet, ebenso
  143  durch SIGTERM beendet, ebenso
</translation>
    </message>
    <message>
        <source>orvane: %1 (%2at line %3)
</source>
        <translation>orvane: %1 (%2in Zeile %3)
</translation>
    </message>
    <message>
        <source>orvane: the window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set.
To convert without one, add --convert: orvane --convert [options] FILE|FOLDER…
Try &apos;orvane --help&apos; for more information.
</source>
        <translation>orvane: Das Fenster braucht eine Anzeige, aber weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt.
Um ohne Anzeige umzuwandeln, fügen Sie --convert hinzu: orvane --convert [Optionen] FILE|FOLDER…
„orvane --help“ gibt weitere Informationen.
</translation>
    </message>
    <message>
        <source>Converts PDF files to PostScript with pdftops, without the window.</source>
        <translation>Wandelt PDF-Dateien mit pdftops in PostScript um, ohne das Fenster.</translation>
    </message>
    <message>
        <source>nothing to do without --convert: %1 is one of its options; add --convert to convert without the window</source>
        <translation>ohne --convert nichts zu tun: %1 ist eine seiner Optionen; fügen Sie --convert hinzu, um ohne Fenster umzuwandeln</translation>
    </message>
    <message>
        <source>%1: no such file or folder</source>
        <translation>%1: Datei oder Ordner nicht vorhanden</translation>
    </message>
    <message>
        <source>%1: no such folder</source>
        <translation>%1: Ordner nicht vorhanden</translation>
    </message>
    <message>
        <source>%1: not a folder</source>
        <translation>%1: kein Ordner</translation>
    </message>
    <message>
        <source>%1: cannot read the password file</source>
        <translation>%1: Die Passwortdatei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>orvane: %1: cannot make the folder
</source>
        <translation>orvane: %1: Der Ordner kann nicht angelegt werden
</translation>
    </message>
    <message>
        <source>%1: not a regular file</source>
        <translation>%1: keine reguläre Datei</translation>
    </message>
    <message>
        <source>skipped, as its name is not valid UTF-8</source>
        <translation>übersprungen, da sein Name kein gültiges UTF-8 ist</translation>
    </message>
    <message>
        <source>skipped, as it is not a regular file (a named pipe, socket or device)</source>
        <translation>übersprungen, da keine reguläre Datei (eine benannte Pipe, ein Socket oder Gerät)</translation>
    </message>
    <message>
        <source>orvane: no file found</source>
        <translation>orvane: keine Datei gefunden</translation>
    </message>
    <message>
        <source>orvane: no .%1 file found</source>
        <translation>orvane: keine .%1-Datei gefunden</translation>
    </message>
    <message>
        <source>; nothing to convert
</source>
        <translation>; nichts umzuwandeln
</translation>
    </message>
    <message>
        <source>Usage: orvane --convert [options] FILE|FOLDER…
       orvane --convert --watch DIR -o OUT [options]</source>
        <translation>Aufruf: orvane --convert [Optionen] FILE|FOLDER…
        orvane --convert --watch DIR -o OUT [Optionen]</translation>
    </message>
    <message>
        <source>%1: the password&apos;s line is longer than %2 bytes</source>
        <translation>%1: Die Zeile mit dem Passwort ist länger als %2 Bytes</translation>
    </message>
    <message>
        <source>Converter sandbox: %1</source>
        <translation>Sandbox des Konverters: %1</translation>
    </message>
</context>
<context>
    <name>ConsoleRun</name>
    <message>
        <source>converted</source>
        <translation>umgewandelt</translation>
    </message>
    <message>
        <source>skipped, its result is newer</source>
        <translation>übersprungen, sein Ergebnis ist neuer</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>, %1 left out</source>
        <translation>, %1 ausgelassen</translation>
    </message>
    <message>
        <source>orvane: stopped by %1; %2, partial results removed.</source>
        <translation>orvane: durch %1 beendet; %2, Teilergebnisse entfernt.</translation>
    </message>
</context>
<context>
    <name>ConvertRequest</name>
    <message>
        <source>invalid value &apos;%1&apos; for --%2 (%3)</source>
        <translation>ungültiger Wert „%1“ für --%2 (%3)</translation>
    </message>
    <message>
        <source>Convert the FILEs and the files in the FOLDERs (and their sub-folders) without opening the window.</source>
        <translation>Die FILEs und die Dateien in den FOLDERs (und ihren Unterordnern) umwandeln, ohne das Fenster zu öffnen.</translation>
    </message>
    <message>
        <source>Keep converting: the files in DIR and its sub-folders now, then each one written or moved into it, until Ctrl+C or SIGTERM. Needs --output-dir; takes no FILE or FOLDER.</source>
        <translation>Fortlaufend umwandeln: jetzt die Dateien in DIR und seinen Unterordnern, dann jede dort geschriebene oder hineinverschobene, bis Strg+C oder SIGTERM. Braucht --output-dir; nimmt kein FILE oder FOLDER.</translation>
    </message>
    <message>
        <source>DIR</source>
        <translation>DIR</translation>
    </message>
    <message>
        <source>Write the results into DIR, made when missing (default: beside each PDF).</source>
        <translation>Die Ergebnisse in DIR speichern, das bei Bedarf angelegt wird (Vorgabe: neben jeder PDF-Datei).</translation>
    </message>
    <message>
        <source>With --output-dir: repeat the sub-folders of each FOLDER under DIR.</source>
        <translation>Mit --output-dir: die Unterordner jedes FOLDER unter DIR nachbilden.</translation>
    </message>
    <message>
        <source>Run N converters at once, 1 to 4 times the cores (default: the cores, %1).</source>
        <translation>N Umwandler gleichzeitig ausführen, 1 bis 4-mal die Prozessorkerne (Vorgabe: die Kerne, %1).</translation>
    </message>
    <message>
        <source>N</source>
        <translation>N</translation>
    </message>
    <message>
        <source>Take the files ending in .EXT from the FOLDERs; * takes every file (default: pdf).</source>
        <translation>Aus den FOLDERs die Dateien mit der Endung .EXT nehmen; * nimmt jede Datei (Vorgabe: pdf).</translation>
    </message>
    <message>
        <source>EXT</source>
        <translation>EXT</translation>
    </message>
    <message>
        <source>Open protected PDFs with the first line of FILE; - reads it from standard input.</source>
        <translation>Geschützte PDF-Dateien mit der ersten Zeile von FILE öffnen; - liest sie von der Standardeingabe.</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>FILE</translation>
    </message>
    <message>
        <source>A result that is there already: replace it, skip (keep it when it is newer than its PDF) or number (write &quot;name (2).ps&quot;) (default: replace).</source>
        <translation>Ein bereits vorhandenes Ergebnis: ersetzen (replace), überspringen (skip, behalten, wenn es neuer als seine PDF-Datei ist) oder nummerieren (number, „name (2).ps“ schreiben) (Vorgabe: replace).</translation>
    </message>
    <message>
        <source>PostScript level: 1, 1sep, 2, 2sep, 3 or 3sep (default: 2).</source>
        <translation>PostScript-Level: 1, 1sep, 2, 2sep, 3 oder 3sep (Vorgabe: 2).</translation>
    </message>
    <message>
        <source>LEVEL</source>
        <translation>LEVEL</translation>
    </message>
    <message>
        <source>Paper: each (each page&apos;s own size), match (the first page&apos;s size for all), A4, Letter, Legal or A3 (default: each).</source>
        <translation>Papier: each (die eigene Größe jeder Seite), match (die Größe der ersten Seite für alle), A4, Letter, Legal oder A3 (Vorgabe: each).</translation>
    </message>
    <message>
        <source>PAPER</source>
        <translation>PAPER</translation>
    </message>
    <message>
        <source>With a fixed --paper: also enlarge pages smaller than the paper.</source>
        <translation>Mit festem --paper: auch Seiten vergrößern, die kleiner als das Papier sind.</translation>
    </message>
    <message>
        <source>With a fixed --paper: do not center the pages on it.</source>
        <translation>Mit festem --paper: die Seiten nicht darauf zentrieren.</translation>
    </message>
    <message>
        <source>Convert pages N to --last only (give both or neither).</source>
        <translation>Nur die Seiten N bis --last umwandeln (beide oder keines angeben).</translation>
    </message>
    <message>
        <source>Last page to convert (with --first).</source>
        <translation>Letzte umzuwandelnde Seite (mit --first).</translation>
    </message>
    <message>
        <source>Ask the printer to print on both sides.</source>
        <translation>Den Drucker bitten, beidseitig zu drucken.</translation>
    </message>
    <message>
        <source>Write one EPS file per page (name-1.eps, name-2.eps, ...).</source>
        <translation>Eine EPS-Datei je Seite schreiben (name-1.eps, name-2.eps, ...).</translation>
    </message>
    <message>
        <source>Dots per inch for pages that must be rasterised, %1 to %2 (default: 300).</source>
        <translation>Punkte pro Zoll für Seiten, die gerastert werden müssen, %1 bis %2 (Vorgabe: 300).</translation>
    </message>
    <message>
        <source>DPI</source>
        <translation>DPI</translation>
    </message>
    <message>
        <source>End a converter that takes longer than SECONDS, %1 to %2 (default: %3); its file fails.</source>
        <translation>Einen Umwandler beenden, der länger als SECONDS braucht, %1 bis %2 (Vorgabe: %3); seine Datei schlägt fehl.</translation>
    </message>
    <message>
        <source>SECONDS</source>
        <translation>SECONDS</translation>
    </message>
    <message>
        <source>Let a converter take at most MiB mebibytes of memory, %1 to %2 (default: %3).</source>
        <translation>Einem Umwandler höchstens MiB Mebibyte Speicher erlauben, %1 bis %2 (Vorgabe: %3).</translation>
    </message>
    <message>
        <source>MiB</source>
        <translation>MiB</translation>
    </message>
    <message>
        <source>Tell each file&apos;s end as one JSON object per line on standard output.</source>
        <translation>Das Ende jeder Datei als ein JSON-Objekt pro Zeile auf der Standardausgabe melden.</translation>
    </message>
    <message>
        <source>Show no progress, no counts at the end and no note about an empty folder; failures, left-out files and warnings are still told.</source>
        <translation>Keinen Fortschritt, keine Zahlen am Ende und keinen Hinweis auf einen leeren Ordner zeigen; Fehlschläge, ausgelassene Dateien und Warnungen werden weiter gemeldet.</translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation>Diese Hilfe anzeigen.</translation>
    </message>
    <message>
        <source>Show the version.</source>
        <translation>Die Version anzeigen.</translation>
    </message>
    <message>
        <source>FILE|FOLDER</source>
        <translation>FILE|FOLDER</translation>
    </message>
    <message>
        <source>PDF files, and folders to take them from.</source>
        <translation>PDF-Dateien und Ordner, aus denen sie genommen werden.</translation>
    </message>
    <message>
        <source>FILE|FOLDER…</source>
        <translation>FILE|FOLDER…</translation>
    </message>
    <message>
        <source>--output-dir needs a folder</source>
        <translation>--output-dir braucht einen Ordner</translation>
    </message>
    <message>
        <source>--watch needs a folder</source>
        <translation>--watch braucht einen Ordner</translation>
    </message>
    <message>
        <source>--watch takes no FILE or FOLDER besides (%1)</source>
        <translation>--watch nimmt kein FILE oder FOLDER dazu (%1)</translation>
    </message>
    <message>
        <source>--watch needs --output-dir</source>
        <translation>--watch braucht --output-dir</translation>
    </message>
    <message>
        <source>an empty FILE or FOLDER argument</source>
        <translation>ein leeres Argument FILE oder FOLDER</translation>
    </message>
    <message>
        <source>--keep-tree goes with --output-dir</source>
        <translation>--keep-tree gehört zu --output-dir</translation>
    </message>
    <message>
        <source>e.g. pdf, or * for every file</source>
        <translation>z. B. pdf, oder * für jede Datei</translation>
    </message>
    <message>
        <source>--password-file needs a file, or - for standard input</source>
        <translation>--password-file braucht eine Datei, oder - für die Standardeingabe</translation>
    </message>
    <message>
        <source>replace, skip or number</source>
        <translation>replace, skip oder number</translation>
    </message>
    <message>
        <source>each, match, A4, Letter, Legal or A3</source>
        <translation>each, match, A4, Letter, Legal oder A3</translation>
    </message>
    <message>
        <source>--first and --last go together</source>
        <translation>--first und --last gehören zusammen</translation>
    </message>
    <message>
        <source>--first %1 comes after --last %2</source>
        <translation>--first %1 liegt hinter --last %2</translation>
    </message>
    <message>
        <source>--%1 has no effect without a fixed --paper (match, A4, Letter, Legal or A3)</source>
        <translation>--%1 wirkt nicht ohne festes --paper (match, A4, Letter, Legal oder A3)</translation>
    </message>
    <message>
        <source>Password: </source>
        <translation>Passwort: </translation>
    </message>
    <message>
        <source>no FILE or FOLDER given</source>
        <translation>kein FILE oder FOLDER angegeben</translation>
    </message>
    <message>
        <source>1, 1sep, 2, 2sep, 3 or 3sep</source>
        <translation>1, 1sep, 2, 2sep, 3 oder 3sep</translation>
    </message>
    <message>
        <source>Run converters without their sandbox, with all of your rights (for diagnosis only).</source>
        <translation>Konverter ohne ihre Sandbox ausführen, mit all Ihren Rechten (nur zur Fehlersuche).</translation>
    </message>
</context>
<context>
    <name>ConverterArguments</name>
    <message>
        <source>Enter password for file (</source>
        <translation>Passwort für die Datei eingeben (</translation>
    </message>
    <message>
        <source>): <byte value="xd"/>
</source>
        <translation>): <byte value="xd"/>
</translation>
    </message>
    <message>
        <source>Note: Leave this box blank if file is not password protected</source>
        <translation>Hinweis: Lassen Sie das Feld leer, wenn die Datei nicht passwortgeschützt ist</translation>
    </message>
    <message>
        <source>Could not create PS on </source>
        <translation>PS konnte nicht erstellt werden für </translation>
    </message>
    <message>
        <source>Could be invalid password, no password protected or unsupported format of pdf file.</source>
        <translation>Möglicherweise ein falsches Passwort, keine passwortgeschützte Datei oder ein nicht unterstütztes PDF-Format.</translation>
    </message>
    <message>
        <source>Could be password protected or unsupported format of pdf file.</source>
        <translation>Möglicherweise passwortgeschützt oder ein nicht unterstütztes PDF-Format.</translation>
    </message>
</context>
<context>
    <name>ConverterSandbox</name>
    <message>
        <source>Landlock file system rules (ABI %1)</source>
        <translation>Landlock-Regeln für das Dateisystem (ABI %1)</translation>
    </message>
    <message>
        <source>Landlock network rules</source>
        <translation>Landlock-Regeln für das Netzwerk</translation>
    </message>
    <message>
        <source>seccomp system call filter</source>
        <translation>seccomp-Filter für Systemaufrufe</translation>
    </message>
    <message>
        <source>no new privileges</source>
        <translation>keine neuen Rechte</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>no Landlock (this kernel does not offer it)</source>
        <translation>kein Landlock (dieser Kernel bietet es nicht)</translation>
    </message>
</context>
<context>
    <name>Decryption</name>
    <message>
        <source>not enough memory</source>
        <translation>nicht genug Arbeitsspeicher</translation>
    </message>
</context>
<context>
    <name>ErrorReport</name>
    <message>
        <source>at line </source>
        <translation>in Zeile </translation>
    </message>
    <message>
        <source>Please email screenshot of this message to </source>
        <translation>Bitte senden Sie ein Bildschirmfoto dieser Meldung per E-Mail an </translation>
    </message>
    <message>
        <source>Application Error</source>
        <translation>Anwendungsfehler</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Nicht genug Arbeitsspeicher</translation>
    </message>
    <message>
        <source>Unexpected failure</source>
        <translation>Unerwarteter Fehler</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <source>Invalid procedure call or argument</source>
        <translation>Ungültiger Prozeduraufruf oder ungültiges Argument</translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation>Überlauf</translation>
    </message>
    <message>
        <source>Subscript out of range</source>
        <translation>Index außerhalb des gültigen Bereichs</translation>
    </message>
    <message>
        <source>Division by zero</source>
        <translation>Division durch Null</translation>
    </message>
    <message>
        <source>Type mismatch</source>
        <translation>Typen unverträglich</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>Path not found</source>
        <translation>Pfad nicht gefunden</translation>
    </message>
    <message>
        <source>Invalid property value</source>
        <translation>Ungültiger Eigenschaftswert</translation>
    </message>
    <message>
        <source>The file name buffer is too small for the selection</source>
        <translation>Der Puffer für Dateinamen ist zu klein für die Auswahl</translation>
    </message>
    <message>
        <source>Index out of bounds</source>
        <translation>Index außerhalb der Grenzen</translation>
    </message>
    <message>
        <source>Application-defined or object-defined error</source>
        <translation>Anwendungs- oder objektdefinierter Fehler</translation>
    </message>
</context>
<context>
    <name>FileConversion</name>
    <message>
        <source>The converter pdftops is missing. Install it with: sudo apt install poppler-utils</source>
        <translation>Der Umwandler pdftops fehlt. Installieren Sie ihn mit: sudo apt install poppler-utils</translation>
    </message>
    <message>
        <source>The converter pdftops cannot be started: too many files are open.</source>
        <translation>Der Umwandler pdftops kann nicht gestartet werden: Zu viele Dateien sind geöffnet.</translation>
    </message>
    <message>
        <source>The converter pdftops cannot be started (error %1).</source>
        <translation>Der Umwandler pdftops kann nicht gestartet werden (Fehler %1).</translation>
    </message>
    <message>
        <source>The converter stopped abnormally (%1); the file may need more memory than the limit of %2 MiB.</source>
        <translation>Der Umwandler brach ab (%1); die Datei braucht vielleicht mehr Speicher als die Grenze von %2 MiB.</translation>
    </message>
    <message>
        <source>The converter crashed (%1).</source>
        <translation>Der Umwandler ist abgestürzt (%1).</translation>
    </message>
    <message>
        <source>The converter was killed (SIGKILL), by another program or by the system when memory ran short.</source>
        <translation>Der Umwandler wurde beendet (SIGKILL), von einem anderen Programm oder vom System bei Speichermangel.</translation>
    </message>
    <message>
        <source>The converter was ended by a signal (%1).</source>
        <translation>Der Umwandler wurde durch ein Signal beendet (%1).</translation>
    </message>
    <message>
        <source>Its result would replace the PDF itself.</source>
        <translation>Ihr Ergebnis würde die PDF-Datei selbst ersetzen.</translation>
    </message>
    <message>
        <source>The PDF could not be decrypted: %1.</source>
        <translation>Die PDF-Datei konnte nicht entschlüsselt werden: %1.</translation>
    </message>
    <message>
        <source>The PDF has %1 %2, fewer than the last page asked for (%3).</source>
        <translation>Die PDF-Datei hat %1 %2, weniger als die verlangte letzte Seite (%3).</translation>
    </message>
    <message>
        <source>The PDF has no pages.</source>
        <translation>Die PDF-Datei hat keine Seiten.</translation>
    </message>
    <message>
        <source>The result grew larger than this system lets a file grow; it was cut off.</source>
        <translation>Das Ergebnis wurde größer, als dieses System eine Datei werden lässt; es wurde abgeschnitten.</translation>
    </message>
    <message>
        <source>The converter took longer than the time limit of %1 %2.</source>
        <translation>Der Umwandler brauchte länger als die Zeitgrenze von %1 %2.</translation>
    </message>
    <message>
        <source>page</source>
        <translation>Seite</translation>
    </message>
    <message>
        <source>pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>second</source>
        <translation>Sekunde</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>Page %1: %2</source>
        <translation>Seite %1: %2</translation>
    </message>
</context>
<context>
    <name>FileTests</name>
    <message>
        <source>Path/File access error</source>
        <translation>Fehler beim Zugriff auf Pfad/Datei</translation>
    </message>
</context>
<context>
    <name>FolderWatch</name>
    <message>
        <source>the system&apos;s limit of watched folders is reached (fs.inotify.max_user_watches)</source>
        <translation>die Systemgrenze für überwachte Ordner ist erreicht (fs.inotify.max_user_watches)</translation>
    </message>
    <message>
        <source>the system&apos;s limit of folder watches is reached (fs.inotify.max_user_instances)</source>
        <translation>die Systemgrenze für Ordnerüberwachungen ist erreicht (fs.inotify.max_user_instances)</translation>
    </message>
</context>
<context>
    <name>LeftOutFiles</name>
    <message>
        <source>These files and folders</source>
        <translation>Diese Dateien und Ordner</translation>
    </message>
    <message>
        <source>These folders</source>
        <translation>Diese Ordner</translation>
    </message>
    <message>
        <source>These files</source>
        <translation>Diese Dateien</translation>
    </message>
    <message>
        <source> have names that are not valid UTF-8 and were not added:</source>
        <translation> haben Namen, die kein gültiges UTF-8 sind, und wurden nicht hinzugefügt:</translation>
    </message>
    <message>
        <source>These are not regular files and were not added:</source>
        <translation>Dies sind keine regulären Dateien; sie wurden nicht hinzugefügt:</translation>
    </message>
    <message>
        <source>These do not exist or cannot be read and were not added:</source>
        <translation>Diese existieren nicht oder sind nicht lesbar und wurden nicht hinzugefügt:</translation>
    </message>
    <message>
        <source>
… and %1 more</source>
        <translation>
… und %1 weitere</translation>
    </message>
</context>
<context>
    <name>OutputOptions</name>
    <message>
        <source>each page&apos;s own size</source>
        <translation>eigene Größe jeder Seite</translation>
    </message>
    <message>
        <source>first page&apos;s size</source>
        <translation>Größe der ersten Seite</translation>
    </message>
    <message>
        <source>all pages</source>
        <translation>alle Seiten</translation>
    </message>
    <message>
        <source>EPS per page</source>
        <translation>EPS je Seite</translation>
    </message>
    <message>
        <source>sub-folders kept</source>
        <translation>Unterordner beibehalten</translation>
    </message>
    <message>
        <source>newer results skipped</source>
        <translation>neuere Ergebnisse übersprungen</translation>
    </message>
    <message>
        <source>existing results kept</source>
        <translation>vorhandene Ergebnisse behalten</translation>
    </message>
    <message>
        <source>Level %1%2</source>
        <translation>Level %1%2</translation>
    </message>
    <message>
        <source> separable</source>
        <translation> separiert</translation>
    </message>
    <message>
        <source>page %1</source>
        <translation>Seite %1</translation>
    </message>
    <message>
        <source>pages %1–%2</source>
        <translation>Seiten %1–%2</translation>
    </message>
    <message>
        <source>duplex</source>
        <translation>beidseitig</translation>
    </message>
</context>
<context>
    <name>ProcessRunner</name>
    <message>
        <source>signal %1</source>
        <translation>Signal %1</translation>
    </message>
</context>
<context>
    <name>ResultPath</name>
    <message>
        <source>Its result %1 would replace a file in the list.</source>
        <translation>Ihr Ergebnis %1 würde eine Datei der Liste ersetzen.</translation>
    </message>
</context>
<context>
    <name>SampleFiles</name>
    <message>
        <source>Would you like this software to open the folder where these sample files are stored (so that you can view them before working with them)?</source>
        <translation>Soll der Ordner mit diesen Beispieldateien geöffnet werden (damit Sie sie vor der Arbeit ansehen können)?</translation>
    </message>
</context>
<context>
    <name>SourceFile</name>
    <message>
        <source>The file does not exist (any more).</source>
        <translation>Die Datei existiert nicht (mehr).</translation>
    </message>
    <message>
        <source>The file cannot be read: permission denied.</source>
        <translation>Die Datei kann nicht gelesen werden: Zugriff verweigert.</translation>
    </message>
    <message>
        <source>It is not a regular file (a named pipe, socket or device).</source>
        <translation>Sie ist keine reguläre Datei (eine benannte Pipe, ein Socket oder Gerät).</translation>
    </message>
    <message>
        <source>The file cannot be read: %1.</source>
        <translation>Die Datei kann nicht gelesen werden: %1.</translation>
    </message>
</context>
<context>
    <name>StagedOutput</name>
    <message>
        <source>permission denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>read-only file system</source>
        <translation>schreibgeschütztes Dateisystem</translation>
    </message>
    <message>
        <source>not enough space</source>
        <translation>nicht genug Speicherplatz</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>der Ordner existiert nicht</translation>
    </message>
    <message>
        <source>The result has no name.</source>
        <translation>Das Ergebnis hat keinen Namen.</translation>
    </message>
    <message>
        <source>Cannot write into the folder %1: %2.</source>
        <translation>In den Ordner %1 kann nicht geschrieben werden: %2.</translation>
    </message>
    <message>
        <source>The existing result %1 is write-protected, so it was left as it is.</source>
        <translation>Das vorhandene Ergebnis %1 ist schreibgeschützt und blieb daher unverändert.</translation>
    </message>
    <message>
        <source>Cannot put the result in place in the folder %1: %2.</source>
        <translation>Das Ergebnis kann im Ordner %1 nicht abgelegt werden: %2.</translation>
    </message>
    <message>
        <source>Cannot write into the folder %1: a link or a file stands where its folder %2 should be.</source>
        <translation>In den Ordner %1 kann nicht geschrieben werden: Wo sein Ordner %2 sein sollte, steht eine Verknüpfung oder Datei.</translation>
    </message>
    <message>
        <source>Not enough space in the folder %1: the result was cut off.</source>
        <translation>Nicht genug Speicherplatz im Ordner %1: Das Ergebnis wurde abgeschnitten.</translation>
    </message>
    <message>
        <source>The converter&apos;s output was cut off.</source>
        <translation>Die Ausgabe des Umwandlers wurde abgeschnitten.</translation>
    </message>
    <message>
        <source>The converter&apos;s output holds %1 of the PDF&apos;s %2 pages.</source>
        <translation>Die Ausgabe des Umwandlers enthält %1 der %2 Seiten der PDF-Datei.</translation>
    </message>
    <message>
        <source>The result&apos;s temporary file was replaced while it was written.</source>
        <translation>Die temporäre Datei des Ergebnisses wurde während des Schreibens ersetzt.</translation>
    </message>
    <message>
        <source>A file appeared under the result&apos;s name %1 during the conversion; it was left as it is.</source>
        <translation>Während der Umwandlung erschien eine Datei unter dem Ergebnisnamen %1; sie blieb unverändert.</translation>
    </message>
    <message>
        <source>too many numbered results already</source>
        <translation>schon zu viele nummerierte Ergebnisse</translation>
    </message>
</context>
<context>
    <name>WatchRun</name>
    <message>
        <source>orvane: %1: cannot watch the folder: %2</source>
        <translation>orvane: %1: Der Ordner kann nicht überwacht werden: %2</translation>
    </message>
    <message>
        <source>orvane: watching %1; Ctrl+C ends the watch.</source>
        <translation>orvane: %1 wird überwacht; Strg+C beendet die Überwachung.</translation>
    </message>
    <message>
        <source>orvane: the watched folder %1 is gone</source>
        <translation>orvane: Der überwachte Ordner %1 ist verschwunden</translation>
    </message>
    <message>
        <source>orvane: %1: skipped, as its name is not valid UTF-8</source>
        <translation>orvane: %1: übersprungen, da sein Name kein gültiges UTF-8 ist</translation>
    </message>
    <message>
        <source>orvane: %1: too many changes at once; looking through the folder again</source>
        <translation>orvane: %1: zu viele Änderungen auf einmal; der Ordner wird neu durchsucht</translation>
    </message>
    <message>
        <source>orvane: stopped watching %1 by %2; %3, partial results removed.</source>
        <translation>orvane: Überwachung von %1 durch %2 beendet; %3, Teilergebnisse entfernt.</translation>
    </message>
    <message>
        <source>orvane: %1: its result is %2, as %3 is the result of %4</source>
        <translation>orvane: %1: sein Ergebnis ist %2, da %3 das Ergebnis von %4 ist</translation>
    </message>
</context>
<context>
    <name>orvane::FileListModel</name>
    <message>
        <source>Waiting</source>
        <translation>Wartet</translation>
    </message>
    <message>
        <source>Converting</source>
        <translation>Wird umgewandelt</translation>
    </message>
    <message numerus="yes">
        <source>Converted: %1 and %n more</source>
        <translation>
            <numerusform>Umgewandelt: %1 und %n weitere</numerusform>
            <numerusform>Umgewandelt: %1 und %n weitere</numerusform>
        </translation>
    </message>
    <message>
        <source>Converted</source>
        <translation>Umgewandelt</translation>
    </message>
    <message>
        <source>Converted: %1</source>
        <translation>Umgewandelt: %1</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Skipped: result is newer</source>
        <translation>Übersprungen: Ergebnis ist neuer</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>pdftops said: %1</source>
        <translation>pdftops meldete: %1</translation>
    </message>
</context>
<context>
    <name>orvane::FileListView</name>
    <message>
        <source>PDF File(s)</source>
        <translation>PDF-Datei(en)</translation>
    </message>
    <message>
        <source>Drag and drop files here. Double-click item to remove it. Move | line to right and out of window to reveal full names.</source>
        <translation>Dateien hierher ziehen und ablegen. Doppelklick auf einen Eintrag entfernt ihn. Die |-Linie nach rechts aus dem Fenster ziehen, um ganze Namen zu sehen.</translation>
    </message>
</context>
<context>
    <name>orvane::MainWindow</name>
    <message>
        <source>File list commands</source>
        <translation>Befehle der Dateiliste</translation>
    </message>
    <message>
        <source>Open Result</source>
        <translation>Ergebnis öffnen</translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation>Im Ordner anzeigen</translation>
    </message>
    <message>
        <source>Open PDF</source>
        <translation>PDF öffnen</translation>
    </message>
    <message>
        <source>Remove from List</source>
        <translation>Aus der Liste entfernen</translation>
    </message>
    <message>
        <source>Convert Failed Again</source>
        <translation>Fehlgeschlagene erneut umwandeln</translation>
    </message>
    <message>
        <source>Remove Converted</source>
        <translation>Umgewandelte entfernen</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Form1</source>
        <translation>Form1</translation>
    </message>
    <message>
        <source>Progress Bar</source>
        <translation>Fortschrittsbalken</translation>
    </message>
    <message>
        <source>Password Option</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Prompt for password because PDF files are password protected</source>
        <translation>Nach dem Passwort fragen, da die PDF-Dateien geschützt sind</translation>
    </message>
    <message>
        <source>Add PDF File(s)</source>
        <translation>PDF-Datei(en) hinzufügen</translation>
    </message>
    <message>
        <source>Add All PDF File(s) In Folder</source>
        <translation>Alle PDFs im Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Clear List</source>
        <translation>Liste leeren</translation>
    </message>
    <message>
        <source>Load Sample/Example Files</source>
        <translation>Beispieldateien laden</translation>
    </message>
    <message>
        <source>Save Option</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Output folder</source>
        <translation>Zielordner</translation>
    </message>
    <message>
        <source>Browse for output folder</source>
        <translation>Zielordner auswählen</translation>
    </message>
    <message>
        <source>Save results to this folder:</source>
        <translation>Ergebnisse in diesen Ordner:</translation>
    </message>
    <message>
        <source>Save results in folder of original file</source>
        <translation>Ergebnisse neben das Original</translation>
    </message>
    <message>
        <source>Options…</source>
        <translation>Optionen …</translation>
    </message>
    <message>
        <source>Output options</source>
        <translation>Ausgabeoptionen</translation>
    </message>
    <message>
        <source>Output options in use</source>
        <translation>Verwendete Ausgabeoptionen</translation>
    </message>
    <message>
        <source>Invalid picture</source>
        <translation>Ungültiges Bild</translation>
    </message>
    <message>
        <source>PDF File(s)</source>
        <translation>PDF-Datei(en)</translation>
    </message>
    <message>
        <source>Start Converting To PS</source>
        <translation>In PS umwandeln</translation>
    </message>
    <message>
        <source>Stop Converting</source>
        <translation>Umwandlung abbrechen</translation>
    </message>
    <message>
        <source>Choose the folder for the results</source>
        <translation>Ordner für die Ergebnisse wählen</translation>
    </message>
</context>
<context>
    <name>orvane::OptionsDialog</name>
    <message>
        <source>Each page&apos;s own size</source>
        <translation>Eigene Größe jeder Seite</translation>
    </message>
    <message>
        <source>Size of the first page</source>
        <translation>Größe der ersten Seite</translation>
    </message>
    <message>
        <source>Level 1</source>
        <translation>Level 1</translation>
    </message>
    <message>
        <source>Level 2</source>
        <translation>Level 2</translation>
    </message>
    <message>
        <source>Level 3</source>
        <translation>Level 3</translation>
    </message>
    <message>
        <source>PostScript level</source>
        <translation>PostScript-Level</translation>
    </message>
    <message>
        <source>Separa&amp;ble (one plate per colour)</source>
        <translation>&amp;Separiert (ein Auszug je Farbe)</translation>
    </message>
    <message>
        <source>Print on both sides (&amp;duplex)</source>
        <translation>Beidseitig &amp;drucken (Duplex)</translation>
    </message>
    <message>
        <source>One &amp;EPS file per page</source>
        <translation>Eine &amp;EPS-Datei je Seite</translation>
    </message>
    <message>
        <source> dpi</source>
        <translation> dpi</translation>
    </message>
    <message>
        <source>Resolution for rasterised pages</source>
        <translation>Auflösung für gerasterte Seiten</translation>
    </message>
    <message>
        <source>&amp;Level:</source>
        <translation>&amp;Level:</translation>
    </message>
    <message>
        <source>Res&amp;olution for rasterised pages:</source>
        <translation>Au&amp;flösung für gerasterte Seiten:</translation>
    </message>
    <message>
        <source>Paper size</source>
        <translation>Papierformat</translation>
    </message>
    <message>
        <source>Enlarge s&amp;maller pages to the paper</source>
        <translation>&amp;Kleinere Seiten auf das Papier vergrößern</translation>
    </message>
    <message>
        <source>&amp;Centre pages on the paper</source>
        <translation>Seiten auf dem Papier &amp;zentrieren</translation>
    </message>
    <message>
        <source>&amp;Paper size:</source>
        <translation>&amp;Papierformat:</translation>
    </message>
    <message>
        <source>&amp;All pages</source>
        <translation>&amp;Alle Seiten</translation>
    </message>
    <message>
        <source>Pages &amp;from</source>
        <translation>Seiten &amp;von</translation>
    </message>
    <message>
        <source>First page</source>
        <translation>Erste Seite</translation>
    </message>
    <message>
        <source>&amp;to</source>
        <translation>&amp;bis</translation>
    </message>
    <message>
        <source>Last page</source>
        <translation>Letzte Seite</translation>
    </message>
    <message>
        <source>&amp;Keep sub-folders under the results folder</source>
        <translation>&amp;Unterordner im Ergebnisordner beibehalten</translation>
    </message>
    <message>
        <source>Files added from a folder keep their path below it under the results folder.</source>
        <translation>Aus einem Ordner hinzugefügte Dateien behalten ihren Pfad darunter im Ergebnisordner.</translation>
    </message>
    <message>
        <source>When a result is already there:</source>
        <translation>Wenn ein Ergebnis schon vorhanden ist:</translation>
    </message>
    <message>
        <source>&amp;Replace them</source>
        <translation>&amp;Ersetzen</translation>
    </message>
    <message>
        <source>&amp;Skip files whose result is newer than the PDF</source>
        <translation>Dateien ü&amp;berspringen, deren Ergebnis neuer als die PDF-Datei ist</translation>
    </message>
    <message>
        <source>Keep them and &amp;number the new result</source>
        <translation>Behalten und das neue Ergebnis &amp;nummerieren</translation>
    </message>
    <message>
        <source>Output Options</source>
        <translation>Ausgabeoptionen</translation>
    </message>
    <message>
        <source>Paper</source>
        <translation>Papier</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Ergebnisse</translation>
    </message>
</context>
<context>
    <name>orvane::ProgressBar</name>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>%1 – %2</source>
        <extracomment>The file being converted, and about how long the run needs yet</extracomment>
        <translation>%1 – %2</translation>
    </message>
</context>
<context>
    <name>orvane::RunPresenter</name>
    <message>
        <source>Not converted, as the run was stopped:</source>
        <translation>Nicht umgewandelt, da der Durchlauf abgebrochen wurde:</translation>
    </message>
    <message>
        <source>The failed rows can be converted again from the list&apos;s menu (right-click the list: Convert Failed Again).</source>
        <translation>Die fehlgeschlagenen Zeilen können über das Menü der Liste erneut umgewandelt werden (Rechtsklick auf die Liste: Fehlgeschlagene erneut umwandeln).</translation>
    </message>
    <message>
        <source>No files added.</source>
        <translation>Keine Dateien hinzugefügt.</translation>
    </message>
    <message>
        <source>Folder does not exist. Please select another folder.</source>
        <translation>Der Ordner existiert nicht. Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>Processing: </source>
        <translation>In Arbeit: </translation>
    </message>
    <message>
        <source>Input Password</source>
        <translation>Passwort eingeben</translation>
    </message>
    <message>
        <source>Saved under a numbered name, as an earlier file of the list had the same result name:
</source>
        <translation>Unter einem nummerierten Namen gespeichert, da eine frühere Datei der Liste denselben Ergebnisnamen hatte:
</translation>
    </message>
    <message>
        <source>Skipped, as their results are newer than the PDF:
</source>
        <translation>Übersprungen, da ihre Ergebnisse neuer als die PDF-Datei sind:
</translation>
    </message>
    <message>
        <source>Progress Bar</source>
        <translation>Fortschrittsbalken</translation>
    </message>
    <message>
        <source>Stopped. </source>
        <translation>Abgebrochen. </translation>
    </message>
    <message>
        <source>Done.</source>
        <translation>Fertig.</translation>
    </message>
    <message>
        <source>Done. </source>
        <translation>Fertig. </translation>
    </message>
    <message>
        <source>Don&apos;t show this again during this run</source>
        <translation>In diesem Durchlauf nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>pdftops said: %1</source>
        <translation>pdftops meldete: %1</translation>
    </message>
</context>
<context>
    <name>orvane::RunProgress</name>
    <message>
        <source>a few seconds left</source>
        <translation>noch wenige Sekunden</translation>
    </message>
    <message>
        <source>less than a minute left</source>
        <translation>noch weniger als eine Minute</translation>
    </message>
    <message numerus="yes">
        <source>%n min</source>
        <translation>
            <numerusform>%n Min.</numerusform>
            <numerusform>%n Min.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n h</source>
        <translation>
            <numerusform>%n Std.</numerusform>
            <numerusform>%n Std.</numerusform>
        </translation>
    </message>
    <message>
        <source>about %1 left</source>
        <translation>noch etwa %1</translation>
    </message>
</context>
<context>
    <name>orvane::SessionActivity</name>
    <message>
        <source>Converting PDF files to PostScript</source>
        <translation>PDF-Dateien werden in PostScript umgewandelt</translation>
    </message>
</context>
</TS>
