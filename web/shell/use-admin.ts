// The administrator password: its digest, the check against the club's stored digest, the prompt,
// and leaving the application. Only the digest is ever kept, in the club overview store.
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex, utf8ToBytes } from '@noble/hashes/utils.js';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { closeWindow } from './desktop';
import { showPrompt } from './modal-dialogs';
import { toast } from './toast';

const ADMIN_PROMPT_MESSAGE = 'Mot de passe admin';
const WRONG_PASSWORD_MESSAGE = 'Mot de passe incorrect';

/** SHA-256 of the text's UTF-8 bytes as 64 lower-case hex digits: no salt, trimming or normalisation. */
export function sha256Hex(text: string): string {
  return bytesToHex(sha256(utf8ToBytes(text)));
}

export const hashPassword = sha256Hex;

export function verifyPassword(text: string, digest: string): boolean {
  return hashPassword(text) === digest;
}

export function promptAdminPassword(): Promise<string | null> {
  return showPrompt(ADMIN_PROMPT_MESSAGE);
}

// Read at the moment of the check, so a digest set after the caller's render is the one compared.
function storedDigest(): string {
  return useClubOverviewStore.getState().clubOverview?.club?.password ?? '';
}

/** False until the first run or the demo stores a digest: before that, no answer could be right. */
export function hasAdminPassword(): boolean {
  return storedDigest() !== '';
}

/** True only for the stored password; an empty stored digest (club not set up) matches nothing. */
export function isAdminPassword(text: string | null | undefined): boolean {
  if (text === null || text === undefined) return false;
  const digest = storedDigest();
  return digest !== '' && verifyPassword(text, digest);
}

/**
 * Asks once for the password (or checks the one given). False without a toast when cancelled,
 * false with the toast "Mot de passe incorrect" when wrong. A prompt that cannot open rejects.
 */
export async function askForAdminAccess(password?: string): Promise<boolean> {
  // Only a text counts as a given password (a handler may be wired straight to a click).
  const answer = typeof password === 'string' ? password : await promptAdminPassword();
  if (answer === null) return false;
  if (isAdminPassword(answer)) return true;
  toast.error(WRONG_PASSWORD_MESSAGE);
  return false;
}

/** Closes the window for the right password; a failed close rejects with the host's text. */
export async function closeApp(answer: string | null): Promise<unknown> {
  if (answer === null) return undefined;
  if (isAdminPassword(answer)) return closeWindow();
  toast.error(WRONG_PASSWORD_MESSAGE);
  return undefined;
}

const adminAccess = { askForAdminAccess, isAdminPassword, closeApp };

export function useAdmin() {
  // Subscribing redraws the caller when the digest changes; the checks still read it afresh.
  useClubOverviewStore((state) => state.clubOverview?.club?.password);
  return adminAccess;
}
