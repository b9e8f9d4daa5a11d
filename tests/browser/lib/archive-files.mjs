// The archive as files: its pages, the files every archive has at its root, and whether
// sjekksummer.sha256 names every other file with its digest.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

export const rootFiles = [
    'index.htm',
    'om-arkivet.htm',
    'stil.css',
    'logo.png',
    'sjekksummer.sha256',
];
const checksumFile = 'sjekksummer.sha256';

// Every file under root, relative to it with "/" between folders, in code point order.
export function listFiles(root) {
    const files = [];
    const walk = (folder) => {
        for (const entry of fs.readdirSync(path.join(root, folder), { withFileTypes: true })) {
            const relative = folder ? `${folder}/${entry.name}` : entry.name;
            if (entry.isDirectory()) walk(relative);
            else files.push(relative);
        }
    };
    walk('');
    return files.sort();
}

export function fileKind(root, file) {
    try {
        const stat = fs.statSync(path.join(root, file));
        return stat.isFile() ? 'file' : stat.isDirectory() ? 'folder' : 'other';
    } catch {
        return 'missing';
    }
}

// report(file, message) receives each fault.
export function checkRootFiles(root, report) {
    for (const file of rootFiles) {
        if (fileKind(root, file) !== 'file') report(file, 'is missing from the archive root');
    }
    if (fileKind(root, 'samtaler') !== 'folder') report('samtaler', 'folder is missing');
}

// Lines as sha256sum writes them: digest, two blanks (or blank and "*"), path; a line starting
// with "\" has "\\" and "\n" escaped in its path.
export function checkChecksums(root, files, report) {
    if (fileKind(root, checksumFile) !== 'file') return;
    const listed = new Set();
    const lines = fs.readFileSync(path.join(root, checksumFile), 'utf8').split('\n');
    lines.forEach((line, index) => {
        if (line === '') return;
        const match = /^(\\?)([0-9a-f]{64}) [ *](.+)$/.exec(line);
        if (!match) {
            report(checksumFile, `line ${index + 1} is not "<sha256>  <path>"`);
            return;
        }
        const file = match[1]
            ? match[3].replace(/\\(\\|n)/g, (_, c) => (c === 'n' ? '\n' : '\\'))
            : match[3];
        listed.add(file);
        if (fileKind(root, file) !== 'file') {
            report(checksumFile, `lists "${file}", which is not in the archive`);
            return;
        }
        const digest = crypto
            .createHash('sha256')
            .update(fs.readFileSync(path.join(root, file)))
            .digest('hex');
        if (digest !== match[2])
            report(checksumFile, `digest of "${file}" does not match the file`);
    });
    for (const file of files) {
        if (file !== checksumFile && !listed.has(file))
            report(checksumFile, `does not list "${file}"`);
    }
}
