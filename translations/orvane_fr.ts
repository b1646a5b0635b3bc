<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>AddFiles</name>
    <message>
        <source>You&apos;ve selected too many files to add.<byte value="xd"/><byte value="xd"/>Please try adding via the &quot;Add All&quot; button.</source>
        <translation>Vous avez sélectionné trop de fichiers à ajouter.<byte value="xd"/><byte value="xd"/>Veuillez les ajouter avec le bouton « Ajouter tout ».</translation>
    </message>
    <message>
        <source>Add File(s) - Hold Ctrl to select multiple files</source>
        <translation>Ajouter des fichiers – Maintenez Ctrl pour en sélectionner plusieurs</translation>
    </message>
    <message>
        <source>PDF Files (*.pdf)</source>
        <translation>Fichiers PDF (*.pdf)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
</context>
<context>
    <name>AddFolder</name>
    <message>
        <source>Enter file extension to load:<byte value="xd"/><byte value="xd"/>(* for all files, txt for all txt files, doc for all doc files, etc.)</source>
        <translation>Extension des fichiers à charger :<byte value="xd"/><byte value="xd"/>(* pour tous les fichiers, txt pour tous les fichiers txt, doc pour tous les fichiers doc, etc.)</translation>
    </message>
    <message>
        <source>Please select folder:</source>
        <translation>Veuillez choisir un dossier :</translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>orvane: %1: does not exist or cannot be read; not added</source>
        <translation>orvane : %1 : n’existe pas ou ne peut pas être lu ; non ajouté</translation>
    </message>
</context>
<context>
    <name>BatchConversion</name>
    <message>
        <source>%1 of %2 files converted</source>
        <translation>%1 fichiers sur %2 convertis</translation>
    </message>
    <message>
        <source>%1 converted</source>
        <translation>%1 convertis</translation>
    </message>
    <message>
        <source>, %1 skipped</source>
        <translation>, %1 ignorés</translation>
    </message>
    <message>
        <source>, %1 failed</source>
        <translation>, %1 en échec</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>orvane: %1
Try &apos;orvane --help&apos; for more information.
</source>
        <translation>orvane : %1
Saisissez « orvane --help » pour plus d’informations.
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
Codes de sortie :
  0    chaque fichier converti ou ignoré, ou aucun fichier à convertir dans les FOLDER ;
       --watch : arrêt par SIGINT (Ctrl+C), SIGTERM ou SIGHUP
  1    des fichiers ont échoué ou ont été écartés (chacun est signalé) ;
       --watch : le dossier surveillé a disparu ou ne peut pas être surveillé
  2    erreur d’utilisation, comme une option inconnue ou un FILE ou FOLDER manquant ;
       rien n’est écrit
  129  arrêt par SIGHUP ; convertisseurs en cours arrêtés, résultats partiels supprimés
  130  arrêt par SIGINT (Ctrl+C), de même
  143  arrêt par SIGTERM, de même
</translation>
    </message>
    <message>
        <source>orvane: %1 (%2at line %3)
</source>
        <translation>orvane : %1 (%2à la ligne %3)
</translation>
    </message>
    <message>
        <source>orvane: the window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set.
To convert without one, add --convert: orvane --convert [options] FILE|FOLDER…
Try &apos;orvane --help&apos; for more information.
</source>
        <translation>orvane : la fenêtre a besoin d’un affichage, et ni DISPLAY ni WAYLAND_DISPLAY n’est défini.
Pour convertir sans affichage, ajoutez --convert : orvane --convert [options] FILE|FOLDER…
Saisissez « orvane --help » pour plus d’informations.
</translation>
    </message>
    <message>
        <source>Converts PDF files to PostScript with pdftops, without the window.</source>
        <translation>Convertit des fichiers PDF en PostScript avec pdftops, sans la fenêtre.</translation>
    </message>
    <message>
        <source>nothing to do without --convert: %1 is one of its options; add --convert to convert without the window</source>
        <translation>rien à faire sans --convert : %1 est l’une de ses options ; ajoutez --convert pour convertir sans la fenêtre</translation>
    </message>
    <message>
        <source>%1: no such file or folder</source>
        <translation>%1 : fichier ou dossier inexistant</translation>
    </message>
    <message>
        <source>%1: no such folder</source>
        <translation>%1 : dossier inexistant</translation>
    </message>
    <message>
        <source>%1: not a folder</source>
        <translation>%1 : n’est pas un dossier</translation>
    </message>
    <message>
        <source>%1: cannot read the password file</source>
        <translation>%1 : impossible de lire le fichier de mot de passe</translation>
    </message>
    <message>
        <source>orvane: %1: cannot make the folder
</source>
        <translation>orvane : %1 : impossible de créer le dossier
</translation>
    </message>
    <message>
        <source>%1: not a regular file</source>
        <translation>%1 : n’est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>skipped, as its name is not valid UTF-8</source>
        <translation>ignoré, car son nom n’est pas en UTF-8 valide</translation>
    </message>
    <message>
        <source>skipped, as it is not a regular file (a named pipe, socket or device)</source>
        <translation>ignoré, car ce n’est pas un fichier ordinaire (tube nommé, socket ou périphérique)</translation>
    </message>
    <message>
        <source>orvane: no file found</source>
        <translation>orvane : aucun fichier trouvé</translation>
    </message>
    <message>
        <source>orvane: no .%1 file found</source>
        <translation>orvane : aucun fichier .%1 trouvé</translation>
    </message>
    <message>
        <source>; nothing to convert
</source>
        <translation> ; rien à convertir
</translation>
    </message>
    <message>
        <source>Usage: orvane --convert [options] FILE|FOLDER…
       orvane --convert --watch DIR -o OUT [options]</source>
        <translation>Usage : orvane --convert [options] FILE|FOLDER…
        orvane --convert --watch DIR -o OUT [options]</translation>
    </message>
    <message>
        <source>%1: the password&apos;s line is longer than %2 bytes</source>
        <translation>%1 : la ligne du mot de passe dépasse %2 octets</translation>
    </message>
    <message>
        <source>Converter sandbox: %1</source>
        <translation>Bac à sable du convertisseur : %1</translation>
    </message>
</context>
<context>
    <name>ConsoleRun</name>
    <message>
        <source>converted</source>
        <translation>converti</translation>
    </message>
    <message>
        <source>skipped, its result is newer</source>
        <translation>ignoré, son résultat est plus récent</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>arrêté</translation>
    </message>
    <message>
        <source>, %1 left out</source>
        <translation>, %1 écartés</translation>
    </message>
    <message>
        <source>orvane: stopped by %1; %2, partial results removed.</source>
        <translation>orvane : arrêté par %1 ; %2, résultats partiels supprimés.</translation>
    </message>
</context>
<context>
    <name>ConvertRequest</name>
    <message>
        <source>invalid value &apos;%1&apos; for --%2 (%3)</source>
        <translation>valeur « %1 » non valide pour --%2 (%3)</translation>
    </message>
    <message>
        <source>Convert the FILEs and the files in the FOLDERs (and their sub-folders) without opening the window.</source>
        <translation>Convertir les FILE et les fichiers des FOLDER (et de leurs sous-dossiers) sans ouvrir la fenêtre.</translation>
    </message>
    <message>
        <source>Keep converting: the files in DIR and its sub-folders now, then each one written or moved into it, until Ctrl+C or SIGTERM. Needs --output-dir; takes no FILE or FOLDER.</source>
        <translation>Convertir en continu : les fichiers de DIR et de ses sous-dossiers maintenant, puis chacun de ceux qui y sont écrits ou déplacés, jusqu’à Ctrl+C ou SIGTERM. Nécessite --output-dir ; n’accepte ni FILE ni FOLDER.</translation>
    </message>
    <message>
        <source>DIR</source>
        <translation>DIR</translation>
    </message>
    <message>
        <source>Write the results into DIR, made when missing (default: beside each PDF).</source>
        <translation>Enregistrer les résultats dans DIR, créé s’il manque (par défaut : à côté de chaque PDF).</translation>
    </message>
    <message>
        <source>With --output-dir: repeat the sub-folders of each FOLDER under DIR.</source>
        <translation>Avec --output-dir : reproduire les sous-dossiers de chaque FOLDER sous DIR.</translation>
    </message>
    <message>
        <source>Run N converters at once, 1 to 4 times the cores (default: the cores, %1).</source>
        <translation>Lancer N convertisseurs à la fois, de 1 à 4 fois le nombre de cœurs (par défaut : les cœurs, %1).</translation>
    </message>
    <message>
        <source>N</source>
        <translation>N</translation>
    </message>
    <message>
        <source>Take the files ending in .EXT from the FOLDERs; * takes every file (default: pdf).</source>
        <translation>Prendre dans les FOLDER les fichiers se terminant par .EXT ; * prend tous les fichiers (par défaut : pdf).</translation>
    </message>
    <message>
        <source>EXT</source>
        <translation>EXT</translation>
    </message>
    <message>
        <source>Open protected PDFs with the first line of FILE; - reads it from standard input.</source>
        <translation>Ouvrir les PDF protégés avec la première ligne de FILE ; - la lit sur l’entrée standard.</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>FILE</translation>
    </message>
    <message>
        <source>A result that is there already: replace it, skip (keep it when it is newer than its PDF) or number (write &quot;name (2).ps&quot;) (default: replace).</source>
        <translation>Un résultat déjà présent : le remplacer (replace), l’ignorer (skip, le garder s’il est plus récent que son PDF) ou numéroter (number, écrire « nom (2).ps ») (par défaut : replace).</translation>
    </message>
    <message>
        <source>PostScript level: 1, 1sep, 2, 2sep, 3 or 3sep (default: 2).</source>
        <translation>Niveau PostScript : 1, 1sep, 2, 2sep, 3 ou 3sep (par défaut : 2).</translation>
    </message>
    <message>
        <source>LEVEL</source>
        <translation>LEVEL</translation>
    </message>
    <message>
        <source>Paper: each (each page&apos;s own size), match (the first page&apos;s size for all), A4, Letter, Legal or A3 (default: each).</source>
        <translation>Papier : each (la taille propre de chaque page), match (la taille de la première page pour toutes), A4, Letter, Legal ou A3 (par défaut : each).</translation>
    </message>
    <message>
        <source>PAPER</source>
        <translation>PAPER</translation>
    </message>
    <message>
        <source>With a fixed --paper: also enlarge pages smaller than the paper.</source>
        <translation>Avec un --paper fixe : agrandir aussi les pages plus petites que le papier.</translation>
    </message>
    <message>
        <source>With a fixed --paper: do not center the pages on it.</source>
        <translation>Avec un --paper fixe : ne pas centrer les pages dessus.</translation>
    </message>
    <message>
        <source>Convert pages N to --last only (give both or neither).</source>
        <translation>Convertir seulement les pages N à --last (donner les deux ou aucun).</translation>
    </message>
    <message>
        <source>Last page to convert (with --first).</source>
        <translation>Dernière page à convertir (avec --first).</translation>
    </message>
    <message>
        <source>Ask the printer to print on both sides.</source>
        <translation>Demander à l’imprimante d’imprimer en recto verso.</translation>
    </message>
    <message>
        <source>Write one EPS file per page (name-1.eps, name-2.eps, ...).</source>
        <translation>Écrire un fichier EPS par page (nom-1.eps, nom-2.eps, ...).</translation>
    </message>
    <message>
        <source>Dots per inch for pages that must be rasterised, %1 to %2 (default: 300).</source>
        <translation>Points par pouce pour les pages à tramer, de %1 à %2 (par défaut : 300).</translation>
    </message>
    <message>
        <source>DPI</source>
        <translation>DPI</translation>
    </message>
    <message>
        <source>End a converter that takes longer than SECONDS, %1 to %2 (default: %3); its file fails.</source>
        <translation>Arrêter un convertisseur qui dure plus de SECONDS, de %1 à %2 (par défaut : %3) ; son fichier échoue.</translation>
    </message>
    <message>
        <source>SECONDS</source>
        <translation>SECONDS</translation>
    </message>
    <message>
        <source>Let a converter take at most MiB mebibytes of memory, %1 to %2 (default: %3).</source>
        <translation>Permettre à un convertisseur au plus MiB mébioctets de mémoire, de %1 à %2 (par défaut : %3).</translation>
    </message>
    <message>
        <source>MiB</source>
        <translation>Mio</translation>
    </message>
    <message>
        <source>Tell each file&apos;s end as one JSON object per line on standard output.</source>
        <translation>Signaler la fin de chaque fichier par un objet JSON par ligne sur la sortie standard.</translation>
    </message>
    <message>
        <source>Show no progress, no counts at the end and no note about an empty folder; failures, left-out files and warnings are still told.</source>
        <translation>N’afficher ni progression, ni totaux à la fin, ni remarque sur un dossier vide ; les échecs, fichiers écartés et avertissements restent signalés.</translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation>Afficher cette aide.</translation>
    </message>
    <message>
        <source>Show the version.</source>
        <translation>Afficher la version.</translation>
    </message>
    <message>
        <source>FILE|FOLDER</source>
        <translation>FILE|FOLDER</translation>
    </message>
    <message>
        <source>PDF files, and folders to take them from.</source>
        <translation>Fichiers PDF, et dossiers où les prendre.</translation>
    </message>
    <message>
        <source>FILE|FOLDER…</source>
        <translation>FILE|FOLDER…</translation>
    </message>
    <message>
        <source>--output-dir needs a folder</source>
        <translation>--output-dir nécessite un dossier</translation>
    </message>
    <message>
        <source>--watch needs a folder</source>
        <translation>--watch nécessite un dossier</translation>
    </message>
    <message>
        <source>--watch takes no FILE or FOLDER besides (%1)</source>
        <translation>--watch n’accepte aucun FILE ou FOLDER en plus (%1)</translation>
    </message>
    <message>
        <source>--watch needs --output-dir</source>
        <translation>--watch nécessite --output-dir</translation>
    </message>
    <message>
        <source>an empty FILE or FOLDER argument</source>
        <translation>un argument FILE ou FOLDER vide</translation>
    </message>
    <message>
        <source>--keep-tree goes with --output-dir</source>
        <translation>--keep-tree va avec --output-dir</translation>
    </message>
    <message>
        <source>e.g. pdf, or * for every file</source>
        <translation>p. ex. pdf, ou * pour tous les fichiers</translation>
    </message>
    <message>
        <source>--password-file needs a file, or - for standard input</source>
        <translation>--password-file nécessite un fichier, ou - pour l’entrée standard</translation>
    </message>
    <message>
        <source>replace, skip or number</source>
        <translation>replace, skip ou number</translation>
    </message>
    <message>
        <source>each, match, A4, Letter, Legal or A3</source>
        <translation>each, match, A4, Letter, Legal ou A3</translation>
    </message>
    <message>
        <source>--first and --last go together</source>
        <translation>--first et --last vont ensemble</translation>
    </message>
    <message>
        <source>--first %1 comes after --last %2</source>
        <translation>--first %1 vient après --last %2</translation>
    </message>
    <message>
        <source>--%1 has no effect without a fixed --paper (match, A4, Letter, Legal or A3)</source>
        <translation>--%1 est sans effet sans --paper fixe (match, A4, Letter, Legal ou A3)</translation>
    </message>
    <message>
        <source>Password: </source>
        <translation>Mot de passe : </translation>
    </message>
    <message>
        <source>no FILE or FOLDER given</source>
        <translation>aucun FILE ni FOLDER donné</translation>
    </message>
    <message>
        <source>1, 1sep, 2, 2sep, 3 or 3sep</source>
        <translation>1, 1sep, 2, 2sep, 3 ou 3sep</translation>
    </message>
    <message>
        <source>Run converters without their sandbox, with all of your rights (for diagnosis only).</source>
        <translation>Exécuter les convertisseurs sans leur bac à sable, avec tous vos droits (pour le diagnostic uniquement).</translation>
    </message>
</context>
<context>
    <name>ConverterArguments</name>
    <message>
        <source>Enter password for file (</source>
        <translation>Saisissez le mot de passe du fichier (</translation>
    </message>
    <message>
        <source>): <byte value="xd"/>
</source>
        <translation>) : <byte value="xd"/>
</translation>
    </message>
    <message>
        <source>Note: Leave this box blank if file is not password protected</source>
        <translation>Remarque : laissez ce champ vide si le fichier n’est pas protégé par un mot de passe</translation>
    </message>
    <message>
        <source>Could not create PS on </source>
        <translation>Impossible de créer le PS pour </translation>
    </message>
    <message>
        <source>Could be invalid password, no password protected or unsupported format of pdf file.</source>
        <translation>Mot de passe incorrect, fichier non protégé ou format de PDF non pris en charge.</translation>
    </message>
    <message>
        <source>Could be password protected or unsupported format of pdf file.</source>
        <translation>Fichier peut-être protégé par un mot de passe ou format de PDF non pris en charge.</translation>
    </message>
</context>
<context>
    <name>ConverterSandbox</name>
    <message>
        <source>Landlock file system rules (ABI %1)</source>
        <translation>règles Landlock du système de fichiers (ABI %1)</translation>
    </message>
    <message>
        <source>Landlock network rules</source>
        <translation>règles Landlock du réseau</translation>
    </message>
    <message>
        <source>seccomp system call filter</source>
        <translation>filtre seccomp des appels système</translation>
    </message>
    <message>
        <source>no new privileges</source>
        <translation>aucun nouveau privilège</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucune</translation>
    </message>
    <message>
        <source>no Landlock (this kernel does not offer it)</source>
        <translation>pas de Landlock (ce noyau ne le propose pas)</translation>
    </message>
</context>
<context>
    <name>Decryption</name>
    <message>
        <source>not enough memory</source>
        <translation>mémoire insuffisante</translation>
    </message>
</context>
<context>
    <name>ErrorReport</name>
    <message>
        <source>at line </source>
        <translation>à la ligne </translation>
    </message>
    <message>
        <source>Please email screenshot of this message to </source>
        <translation>Veuillez envoyer une capture d’écran de ce message par e-mail à </translation>
    </message>
    <message>
        <source>Application Error</source>
        <translation>Erreur de l’application</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Mémoire insuffisante</translation>
    </message>
    <message>
        <source>Unexpected failure</source>
        <translation>Échec inattendu</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <source>Invalid procedure call or argument</source>
        <translation>Appel de procédure ou argument incorrect</translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation>Dépassement de capacité</translation>
    </message>
    <message>
        <source>Subscript out of range</source>
        <translation>L’indice n’appartient pas à la sélection</translation>
    </message>
    <message>
        <source>Division by zero</source>
        <translation>Division par zéro</translation>
    </message>
    <message>
        <source>Type mismatch</source>
        <translation>Incompatibilité de type</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Fichier introuvable</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Permission refusée</translation>
    </message>
    <message>
        <source>Path not found</source>
        <translation>Chemin introuvable</translation>
    </message>
    <message>
        <source>Invalid property value</source>
        <translation>Valeur de propriété non valide</translation>
    </message>
    <message>
        <source>The file name buffer is too small for the selection</source>
        <translation>La mémoire tampon des noms de fichiers est trop petite pour la sélection</translation>
    </message>
    <message>
        <source>Index out of bounds</source>
        <translation>Index hors limites</translation>
    </message>
    <message>
        <source>Application-defined or object-defined error</source>
        <translation>Erreur définie par l’application ou par l’objet</translation>
    </message>
</context>
<context>
    <name>FileConversion</name>
    <message>
        <source>The converter pdftops is missing. Install it with: sudo apt install poppler-utils</source>
        <translation>Le convertisseur pdftops est absent. Installez-le avec : sudo apt install poppler-utils</translation>
    </message>
    <message>
        <source>The converter pdftops cannot be started: too many files are open.</source>
        <translation>Le convertisseur pdftops ne peut pas être lancé : trop de fichiers sont ouverts.</translation>
    </message>
    <message>
        <source>The converter pdftops cannot be started (error %1).</source>
        <translation>Le convertisseur pdftops ne peut pas être lancé (erreur %1).</translation>
    </message>
    <message>
        <source>The converter stopped abnormally (%1); the file may need more memory than the limit of %2 MiB.</source>
        <translation>Le convertisseur s’est arrêté anormalement (%1) ; le fichier demande peut-être plus de mémoire que la limite de %2 Mio.</translation>
    </message>
    <message>
        <source>The converter crashed (%1).</source>
        <translation>Le convertisseur a planté (%1).</translation>
    </message>
    <message>
        <source>The converter was killed (SIGKILL), by another program or by the system when memory ran short.</source>
        <translation>Le convertisseur a été tué (SIGKILL), par un autre programme ou par le système à court de mémoire.</translation>
    </message>
    <message>
        <source>The converter was ended by a signal (%1).</source>
        <translation>Le convertisseur a été arrêté par un signal (%1).</translation>
    </message>
    <message>
        <source>Its result would replace the PDF itself.</source>
        <translation>Son résultat remplacerait le PDF lui-même.</translation>
    </message>
    <message>
        <source>The PDF could not be decrypted: %1.</source>
        <translation>Le PDF n’a pas pu être déchiffré : %1.</translation>
    </message>
    <message>
        <source>The PDF has %1 %2, fewer than the last page asked for (%3).</source>
        <translation>Le PDF a %1 %2, moins que la dernière page demandée (%3).</translation>
    </message>
    <message>
        <source>The PDF has no pages.</source>
        <translation>Le PDF n’a aucune page.</translation>
    </message>
    <message>
        <source>The result grew larger than this system lets a file grow; it was cut off.</source>
        <translation>Le résultat a dépassé la taille maximale d’un fichier sur ce système ; il a été tronqué.</translation>
    </message>
    <message>
        <source>The converter took longer than the time limit of %1 %2.</source>
        <translation>Le convertisseur a dépassé la limite de temps de %1 %2.</translation>
    </message>
    <message>
        <source>page</source>
        <translation>page</translation>
    </message>
    <message>
        <source>pages</source>
        <translation>pages</translation>
    </message>
    <message>
        <source>second</source>
        <translation>seconde</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>secondes</translation>
    </message>
    <message>
        <source>Page %1: %2</source>
        <translation>Page %1 : %2</translation>
    </message>
</context>
<context>
    <name>FileTests</name>
    <message>
        <source>Path/File access error</source>
        <translation>Erreur d’accès au chemin/fichier</translation>
    </message>
</context>
<context>
    <name>FolderWatch</name>
    <message>
        <source>the system&apos;s limit of watched folders is reached (fs.inotify.max_user_watches)</source>
        <translation>la limite du système pour les dossiers surveillés est atteinte (fs.inotify.max_user_watches)</translation>
    </message>
    <message>
        <source>the system&apos;s limit of folder watches is reached (fs.inotify.max_user_instances)</source>
        <translation>la limite du système pour les surveillances de dossiers est atteinte (fs.inotify.max_user_instances)</translation>
    </message>
</context>
<context>
    <name>LeftOutFiles</name>
    <message>
        <source>These files and folders</source>
        <translation>Ces fichiers et dossiers</translation>
    </message>
    <message>
        <source>These folders</source>
        <translation>Ces dossiers</translation>
    </message>
    <message>
        <source>These files</source>
        <translation>Ces fichiers</translation>
    </message>
    <message>
        <source> have names that are not valid UTF-8 and were not added:</source>
        <translation> ont des noms qui ne sont pas en UTF-8 valide et n’ont pas été ajoutés :</translation>
    </message>
    <message>
        <source>These are not regular files and were not added:</source>
        <translation>Ce ne sont pas des fichiers ordinaires ; ils n’ont pas été ajoutés :</translation>
    </message>
    <message>
        <source>These do not exist or cannot be read and were not added:</source>
        <translation>Ceux-ci n’existent pas ou ne peuvent pas être lus et n’ont pas été ajoutés :</translation>
    </message>
    <message>
        <source>
… and %1 more</source>
        <translation>
… et %1 de plus</translation>
    </message>
</context>
<context>
    <name>OutputOptions</name>
    <message>
        <source>each page&apos;s own size</source>
        <translation>taille propre de chaque page</translation>
    </message>
    <message>
        <source>first page&apos;s size</source>
        <translation>taille de la première page</translation>
    </message>
    <message>
        <source>all pages</source>
        <translation>toutes les pages</translation>
    </message>
    <message>
        <source>EPS per page</source>
        <translation>EPS par page</translation>
    </message>
    <message>
        <source>sub-folders kept</source>
        <translation>sous-dossiers gardés</translation>
    </message>
    <message>
        <source>newer results skipped</source>
        <translation>résultats plus récents ignorés</translation>
    </message>
    <message>
        <source>existing results kept</source>
        <translation>résultats existants gardés</translation>
    </message>
    <message>
        <source>Level %1%2</source>
        <translation>Niveau %1%2</translation>
    </message>
    <message>
        <source> separable</source>
        <translation> en séparation</translation>
    </message>
    <message>
        <source>page %1</source>
        <translation>page %1</translation>
    </message>
    <message>
        <source>pages %1–%2</source>
        <translation>pages %1 à %2</translation>
    </message>
    <message>
        <source>duplex</source>
        <translation>recto verso</translation>
    </message>
</context>
<context>
    <name>ProcessRunner</name>
    <message>
        <source>signal %1</source>
        <translation>signal %1</translation>
    </message>
</context>
<context>
    <name>ResultPath</name>
    <message>
        <source>Its result %1 would replace a file in the list.</source>
        <translation>Son résultat %1 remplacerait un fichier de la liste.</translation>
    </message>
</context>
<context>
    <name>SampleFiles</name>
    <message>
        <source>Would you like this software to open the folder where these sample files are stored (so that you can view them before working with them)?</source>
        <translation>Voulez-vous ouvrir le dossier où sont rangés ces fichiers d’exemple (pour les voir avant de travailler avec eux) ?</translation>
    </message>
</context>
<context>
    <name>SourceFile</name>
    <message>
        <source>The file does not exist (any more).</source>
        <translation>Le fichier n’existe pas (ou plus).</translation>
    </message>
    <message>
        <source>The file cannot be read: permission denied.</source>
        <translation>Le fichier ne peut pas être lu : permission refusée.</translation>
    </message>
    <message>
        <source>It is not a regular file (a named pipe, socket or device).</source>
        <translation>Ce n’est pas un fichier ordinaire (tube nommé, socket ou périphérique).</translation>
    </message>
    <message>
        <source>The file cannot be read: %1.</source>
        <translation>Le fichier ne peut pas être lu : %1.</translation>
    </message>
</context>
<context>
    <name>StagedOutput</name>
    <message>
        <source>permission denied</source>
        <translation>permission refusée</translation>
    </message>
    <message>
        <source>read-only file system</source>
        <translation>système de fichiers en lecture seule</translation>
    </message>
    <message>
        <source>not enough space</source>
        <translation>espace insuffisant</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>le dossier n’existe pas</translation>
    </message>
    <message>
        <source>The result has no name.</source>
        <translation>Le résultat n’a pas de nom.</translation>
    </message>
    <message>
        <source>Cannot write into the folder %1: %2.</source>
        <translation>Impossible d’écrire dans le dossier %1 : %2.</translation>
    </message>
    <message>
        <source>The existing result %1 is write-protected, so it was left as it is.</source>
        <translation>Le résultat existant %1 est protégé en écriture ; il a été laissé tel quel.</translation>
    </message>
    <message>
        <source>Cannot put the result in place in the folder %1: %2.</source>
        <translation>Impossible de mettre le résultat en place dans le dossier %1 : %2.</translation>
    </message>
    <message>
        <source>Cannot write into the folder %1: a link or a file stands where its folder %2 should be.</source>
        <translation>Impossible d’écrire dans le dossier %1 : un lien ou un fichier se trouve là où devrait être son dossier %2.</translation>
    </message>
    <message>
        <source>Not enough space in the folder %1: the result was cut off.</source>
        <translation>Espace insuffisant dans le dossier %1 : le résultat a été tronqué.</translation>
    </message>
    <message>
        <source>The converter&apos;s output was cut off.</source>
        <translation>La sortie du convertisseur a été tronquée.</translation>
    </message>
    <message>
        <source>The converter&apos;s output holds %1 of the PDF&apos;s %2 pages.</source>
        <translation>La sortie du convertisseur contient %1 des %2 pages du PDF.</translation>
    </message>
    <message>
        <source>The result&apos;s temporary file was replaced while it was written.</source>
        <translation>Le fichier temporaire du résultat a été remplacé pendant son écriture.</translation>
    </message>
    <message>
        <source>A file appeared under the result&apos;s name %1 during the conversion; it was left as it is.</source>
        <translation>Un fichier est apparu sous le nom du résultat %1 pendant la conversion ; il a été laissé tel quel.</translation>
    </message>
    <message>
        <source>too many numbered results already</source>
        <translation>déjà trop de résultats numérotés</translation>
    </message>
</context>
<context>
    <name>WatchRun</name>
    <message>
        <source>orvane: %1: cannot watch the folder: %2</source>
        <translation>orvane : %1 : impossible de surveiller le dossier : %2</translation>
    </message>
    <message>
        <source>orvane: watching %1; Ctrl+C ends the watch.</source>
        <translation>orvane : surveillance de %1 ; Ctrl+C arrête la surveillance.</translation>
    </message>
    <message>
        <source>orvane: the watched folder %1 is gone</source>
        <translation>orvane : le dossier surveillé %1 a disparu</translation>
    </message>
    <message>
        <source>orvane: %1: skipped, as its name is not valid UTF-8</source>
        <translation>orvane : %1 : ignoré, car son nom n’est pas en UTF-8 valide</translation>
    </message>
    <message>
        <source>orvane: %1: too many changes at once; looking through the folder again</source>
        <translation>orvane : %1 : trop de changements à la fois ; nouveau parcours du dossier</translation>
    </message>
    <message>
        <source>orvane: stopped watching %1 by %2; %3, partial results removed.</source>
        <translation>orvane : surveillance de %1 arrêtée par %2 ; %3, résultats partiels supprimés.</translation>
    </message>
    <message>
        <source>orvane: %1: its result is %2, as %3 is the result of %4</source>
        <translation>orvane : %1 : son résultat est %2, car %3 est le résultat de %4</translation>
    </message>
</context>
<context>
    <name>orvane::FileListModel</name>
    <message>
        <source>Waiting</source>
        <translation>En attente</translation>
    </message>
    <message>
        <source>Converting</source>
        <translation>Conversion</translation>
    </message>
    <message numerus="yes">
        <source>Converted: %1 and %n more</source>
        <translation>
            <numerusform>Converti : %1 et %n autre</numerusform>
            <numerusform>Converti : %1 et %n autres</numerusform>
        </translation>
    </message>
    <message>
        <source>Converted</source>
        <translation>Converti</translation>
    </message>
    <message>
        <source>Converted: %1</source>
        <translation>Converti : %1</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Échec</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Échec : %1</translation>
    </message>
    <message>
        <source>Skipped: result is newer</source>
        <translation>Ignoré : résultat plus récent</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Arrêté</translation>
    </message>
    <message>
        <source>pdftops said: %1</source>
        <translation>pdftops a signalé : %1</translation>
    </message>
</context>
<context>
    <name>orvane::FileListView</name>
    <message>
        <source>PDF File(s)</source>
        <translation>Fichiers PDF</translation>
    </message>
    <message>
        <source>Drag and drop files here. Double-click item to remove it. Move | line to right and out of window to reveal full names.</source>
        <translation>Glissez-déposez des fichiers ici. Double-cliquez sur un élément pour le retirer. Déplacez la ligne | vers la droite, hors de la fenêtre, pour voir les noms entiers.</translation>
    </message>
</context>
<context>
    <name>orvane::MainWindow</name>
    <message>
        <source>File list commands</source>
        <translation>Commandes de la liste de fichiers</translation>
    </message>
    <message>
        <source>Open Result</source>
        <translation>Ouvrir le résultat</translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation>Afficher dans le dossier</translation>
    </message>
    <message>
        <source>Open PDF</source>
        <translation>Ouvrir le PDF</translation>
    </message>
    <message>
        <source>Remove from List</source>
        <translation>Retirer de la liste</translation>
    </message>
    <message>
        <source>Convert Failed Again</source>
        <translation>Reconvertir les échecs</translation>
    </message>
    <message>
        <source>Remove Converted</source>
        <translation>Retirer les convertis</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Form1</source>
        <translation>Form1</translation>
    </message>
    <message>
        <source>Progress Bar</source>
        <translation>Barre de progression</translation>
    </message>
    <message>
        <source>Password Option</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Prompt for password because PDF files are password protected</source>
        <translation>Demander le mot de passe, car les fichiers PDF sont protégés</translation>
    </message>
    <message>
        <source>Add PDF File(s)</source>
        <translation>Ajouter des fichiers PDF</translation>
    </message>
    <message>
        <source>Add All PDF File(s) In Folder</source>
        <translation>Ajouter tous les PDF du dossier</translation>
    </message>
    <message>
        <source>Clear List</source>
        <translation>Vider la liste</translation>
    </message>
    <message>
        <source>Load Sample/Example Files</source>
        <translation>Charger les fichiers d’exemple</translation>
    </message>
    <message>
        <source>Save Option</source>
        <translation>Enregistrement</translation>
    </message>
    <message>
        <source>Output folder</source>
        <translation>Dossier de destination</translation>
    </message>
    <message>
        <source>Browse for output folder</source>
        <translation>Choisir le dossier de destination</translation>
    </message>
    <message>
        <source>Save results to this folder:</source>
        <translation>Résultats dans ce dossier :</translation>
    </message>
    <message>
        <source>Save results in folder of original file</source>
        <translation>Résultats à côté de l’original</translation>
    </message>
    <message>
        <source>Options…</source>
        <translation>Options…</translation>
    </message>
    <message>
        <source>Output options</source>
        <translation>Options de sortie</translation>
    </message>
    <message>
        <source>Output options in use</source>
        <translation>Options de sortie utilisées</translation>
    </message>
    <message>
        <source>Invalid picture</source>
        <translation>Image non valide</translation>
    </message>
    <message>
        <source>PDF File(s)</source>
        <translation>Fichiers PDF</translation>
    </message>
    <message>
        <source>Start Converting To PS</source>
        <translation>Convertir en PS</translation>
    </message>
    <message>
        <source>Stop Converting</source>
        <translation>Arrêter la conversion</translation>
    </message>
    <message>
        <source>Choose the folder for the results</source>
        <translation>Choisir le dossier des résultats</translation>
    </message>
</context>
<context>
    <name>orvane::OptionsDialog</name>
    <message>
        <source>Each page&apos;s own size</source>
        <translation>Taille propre de chaque page</translation>
    </message>
    <message>
        <source>Size of the first page</source>
        <translation>Taille de la première page</translation>
    </message>
    <message>
        <source>Level 1</source>
        <translation>Niveau 1</translation>
    </message>
    <message>
        <source>Level 2</source>
        <translation>Niveau 2</translation>
    </message>
    <message>
        <source>Level 3</source>
        <translation>Niveau 3</translation>
    </message>
    <message>
        <source>PostScript level</source>
        <translation>Niveau PostScript</translation>
    </message>
    <message>
        <source>Separa&amp;ble (one plate per colour)</source>
        <translation>Sépara&amp;tion (une plaque par couleur)</translation>
    </message>
    <message>
        <source>Print on both sides (&amp;duplex)</source>
        <translation>Recto verso (&amp;duplex)</translation>
    </message>
    <message>
        <source>One &amp;EPS file per page</source>
        <translation>Un fichier &amp;EPS par page</translation>
    </message>
    <message>
        <source> dpi</source>
        <translation> ppp</translation>
    </message>
    <message>
        <source>Resolution for rasterised pages</source>
        <translation>Résolution des pages tramées</translation>
    </message>
    <message>
        <source>&amp;Level:</source>
        <translation>&amp;Niveau :</translation>
    </message>
    <message>
        <source>Res&amp;olution for rasterised pages:</source>
        <translation>Rés&amp;olution des pages tramées :</translation>
    </message>
    <message>
        <source>Paper size</source>
        <translation>Format du papier</translation>
    </message>
    <message>
        <source>Enlarge s&amp;maller pages to the paper</source>
        <translation>Agrandir les pages plus &amp;petites au papier</translation>
    </message>
    <message>
        <source>&amp;Centre pages on the paper</source>
        <translation>&amp;Centrer les pages sur le papier</translation>
    </message>
    <message>
        <source>&amp;Paper size:</source>
        <translation>&amp;Format du papier :</translation>
    </message>
    <message>
        <source>&amp;All pages</source>
        <translation>&amp;Toutes les pages</translation>
    </message>
    <message>
        <source>Pages &amp;from</source>
        <translation>Pages &amp;de</translation>
    </message>
    <message>
        <source>First page</source>
        <translation>Première page</translation>
    </message>
    <message>
        <source>&amp;to</source>
        <translation>à</translation>
    </message>
    <message>
        <source>Last page</source>
        <translation>Dernière page</translation>
    </message>
    <message>
        <source>&amp;Keep sub-folders under the results folder</source>
        <translation>&amp;Garder les sous-dossiers dans le dossier des résultats</translation>
    </message>
    <message>
        <source>Files added from a folder keep their path below it under the results folder.</source>
        <translation>Les fichiers ajoutés depuis un dossier gardent leur chemin sous celui-ci dans le dossier des résultats.</translation>
    </message>
    <message>
        <source>When a result is already there:</source>
        <translation>Quand un résultat existe déjà :</translation>
    </message>
    <message>
        <source>&amp;Replace them</source>
        <translation>&amp;Remplacer</translation>
    </message>
    <message>
        <source>&amp;Skip files whose result is newer than the PDF</source>
        <translation>&amp;Ignorer les fichiers dont le résultat est plus récent que le PDF</translation>
    </message>
    <message>
        <source>Keep them and &amp;number the new result</source>
        <translation>Les garder et &amp;numéroter le nouveau résultat</translation>
    </message>
    <message>
        <source>Output Options</source>
        <translation>Options de sortie</translation>
    </message>
    <message>
        <source>Paper</source>
        <translation>Papier</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Résultats</translation>
    </message>
</context>
<context>
    <name>orvane::ProgressBar</name>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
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
        <translation>Non convertis, car la conversion a été arrêtée :</translation>
    </message>
    <message>
        <source>The failed rows can be converted again from the list&apos;s menu (right-click the list: Convert Failed Again).</source>
        <translation>Les lignes en échec peuvent être reconverties depuis le menu de la liste (clic droit sur la liste : Reconvertir les échecs).</translation>
    </message>
    <message>
        <source>No files added.</source>
        <translation>Aucun fichier ajouté.</translation>
    </message>
    <message>
        <source>Folder does not exist. Please select another folder.</source>
        <translation>Le dossier n’existe pas. Veuillez choisir un autre dossier.</translation>
    </message>
    <message>
        <source>Processing: </source>
        <translation>En cours : </translation>
    </message>
    <message>
        <source>Input Password</source>
        <translation>Saisir le mot de passe</translation>
    </message>
    <message>
        <source>Saved under a numbered name, as an earlier file of the list had the same result name:
</source>
        <translation>Enregistrés sous un nom numéroté, car un fichier précédent de la liste avait le même nom de résultat :
</translation>
    </message>
    <message>
        <source>Skipped, as their results are newer than the PDF:
</source>
        <translation>Ignorés, car leurs résultats sont plus récents que le PDF :
</translation>
    </message>
    <message>
        <source>Progress Bar</source>
        <translation>Barre de progression</translation>
    </message>
    <message>
        <source>Stopped. </source>
        <translation>Arrêté. </translation>
    </message>
    <message>
        <source>Done.</source>
        <translation>Terminé.</translation>
    </message>
    <message>
        <source>Done. </source>
        <translation>Terminé. </translation>
    </message>
    <message>
        <source>Don&apos;t show this again during this run</source>
        <translation>Ne plus afficher pendant cette conversion</translation>
    </message>
    <message>
        <source>pdftops said: %1</source>
        <translation>pdftops a signalé : %1</translation>
    </message>
</context>
<context>
    <name>orvane::RunProgress</name>
    <message>
        <source>a few seconds left</source>
        <translation>encore quelques secondes</translation>
    </message>
    <message>
        <source>less than a minute left</source>
        <translation>encore moins d’une minute</translation>
    </message>
    <message numerus="yes">
        <source>%n min</source>
        <translation>
            <numerusform>%n min</numerusform>
            <numerusform>%n min</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n h</source>
        <translation>
            <numerusform>%n h</numerusform>
            <numerusform>%n h</numerusform>
        </translation>
    </message>
    <message>
        <source>about %1 left</source>
        <translation>encore environ %1</translation>
    </message>
</context>
<context>
    <name>orvane::SessionActivity</name>
    <message>
        <source>Converting PDF files to PostScript</source>
        <translation>Conversion de fichiers PDF en PostScript</translation>
    </message>
</context>
</TS>
