// The SMS outbox of the local services: one JSON line per texted code.
import { nextCode as codeAfter, textedCodes } from '../../support/app.mjs';
import { ENV, required } from './environment';

const codesTo = (mobileNumber: string) => textedCodes(required(ENV.outbox), mobileNumber);

/** How many codes went to the number so far: take it before an action, then await the next one. */
export function codesSent(mobileNumber: string): number {
  return codesTo(mobileNumber).length;
}

/** Waits for the code texted after `before` codes had gone to the number. */
export const nextCode = (mobileNumber: string, before: number): Promise<string> =>
  codeAfter(required(ENV.outbox), mobileNumber, before);

/** A six-digit code that is not the right one. */
export function wrongCode(right: string): string {
  return right === '000000' ? '111111' : '000000';
}
