// What a reference in an archive page points at: the file of the archive it names, or the
// reason it cannot work when the archive is opened from disk.
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

// Links out of the archive are allowed in message text; everything the page itself loads must
// come from the archive.
const outwardLinkSchemes = new Set(['http:', 'https:', 'mailto:', 'tel:']);

// ref: { tag, attr, value } as written in the page; page: the page's path relative to root.
// Returns { problem } or { file, fragment } (file relative to root, fragment decoded or null)
// or {} for an outward link.
export function resolveReference(root, page, ref) {
    const value = ref.value;
    const raw = /[^A-Za-z0-9\-._~!$&'()*+,;=:@/?#%]|%(?![0-9A-Fa-f]{2})/.exec(value);
    if (raw)
        return {
            problem: `holds ${JSON.stringify(raw[0])}, which a link must carry percent-encoded`,
        };
    const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(value);
    if (scheme) {
        if (ref.tag === 'a' && outwardLinkSchemes.has(scheme[1].toLowerCase() + ':')) return {};
        return { problem: 'is not relative' };
    }
    if (value.startsWith('/') || value.startsWith('\\')) return { problem: 'is not relative' };
    if (value === '' && ref.tag !== 'a') return { problem: 'is empty' };

    const url = new URL(value, pathToFileURL(path.join(root, page)));
    const fragment = url.hash ? decodeFragment(url.hash.slice(1)) : null;
    url.hash = '';
    url.search = '';
    let target;
    try {
        target = fileURLToPath(url);
    } catch (error) {
        return { problem: `does not name a file (${error.message})` };
    }
    const file = path.relative(root, target);
    if (file.startsWith('..') || path.isAbsolute(file))
        return { problem: 'leads out of the archive' };
    return { file: file === '' ? '.' : file.split(path.sep).join('/'), fragment };
}

function decodeFragment(text) {
    try {
        return decodeURIComponent(text);
    } catch {
        return text;
    }
}

// The path of a file: URL relative to root, for the report; the URL itself when it is elsewhere.
export function archivePathOf(root, url) {
    if (!url.startsWith('file:')) return url;
    const file = path.relative(root, fileURLToPath(url));
    return file.startsWith('..') ? url : file.split(path.sep).join('/');
}

export function pageUrl(root, page) {
    return pathToFileURL(path.join(root, page)).href;
}
