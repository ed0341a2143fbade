import { describe, expect, it } from 'vitest';
import {
  CODE_COTISATION_REQUISE,
  CODE_PROJET_PARTAGE,
  cleMessageRefus,
  codeCotisationDe,
  creerErreur403,
  decoderRefus,
} from '../refusal';

describe('refusal codes', () => {
  it.each([
    ['not json', null],
    ['{"error":"membership_required"}', CODE_COTISATION_REQUISE],
    ['{"error":"shared_project_requires_membership"}', CODE_PROJET_PARTAGE],
    ['{"error":"other"}', null],
    ['[1,2]', null],
    ['7', null],
    ['"membership_required"', null],
    ['', null],
    [{ error: 'membership_required' }, CODE_COTISATION_REQUISE],
    [{ error: 'MEMBERSHIP_REQUIRED' }, null],
    [null, null],
    [42, null],
  ])('decoderRefus(%j) = %j', (body, code) => {
    expect(decoderRefus(body)).toBe(code);
  });

  it.each([
    [CODE_PROJET_PARTAGE, 'cotisation.refusProjetPartage'],
    [CODE_COTISATION_REQUISE, 'cotisation.refusRequise'],
    [null, 'cotisation.refusRequise'],
    ['other', 'cotisation.refusRequise'],
  ])('cleMessageRefus(%j) = %s', (code, key) => {
    expect(cleMessageRefus(code)).toBe(key);
  });

  it.each([null, CODE_COTISATION_REQUISE, CODE_PROJET_PARTAGE] as const)('creerErreur403(%j)', (code) => {
    const e = creerErreur403(code);
    expect(e).toBeInstanceOf(Error);
    expect(e).toMatchObject({ message: '403', status: 403, code });
    expect(creerErreur403(code)).not.toBe(e);
  });

  it.each([
    [new Error('boom'), null],
    [undefined, null],
    [null, null],
    ['membership_required', null],
    [Object.assign(new Error('x'), { code: 'ECONNRESET' }), null],
    [creerErreur403(CODE_PROJET_PARTAGE), CODE_PROJET_PARTAGE],
    [creerErreur403(null), null],
    [{ code: CODE_COTISATION_REQUISE }, CODE_COTISATION_REQUISE],
  ])('codeCotisationDe(%s) = %j', (err, code) => {
    expect(codeCotisationDe(err)).toBe(code);
  });
});
